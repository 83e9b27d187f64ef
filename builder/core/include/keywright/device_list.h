// SPDX-License-Identifier: Apache-2.0
// The device panel's list of plugged-in keys: refilled by the poll whenever
// the number of keys changes, at most eight of them, the selected key chosen
// again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dedi/device_registry.h"
#include "keywright/text_pair.h"

namespace keywright {

inline constexpr std::size_t kMaxListedDevices = 8;

struct DeviceListing {
  TextPair count_text;                  // what the box shows with nothing chosen
  std::vector<std::u16string> items;    // serial (V.version)
  std::vector<std::u16string> serials;  // DeviceSerials, by item index
  std::optional<std::size_t> chosen;    // the item of the selected key
  // English text of an enumeration error other than "no further key".
  std::optional<std::u16string> enumeration_error;
};

class DevicePoller {
 public:
  explicit DevicePoller(dedi::TclsHID& core) : core_(core) {}

  // Nullopt while the number of keys stays what the last poll saw; the
  // first poll always lists.
  std::optional<DeviceListing> Poll();

  int LastDeviceCount() const { return last_device_count_; }

 private:
  dedi::TclsHID& core_;
  int last_device_count_ = -1;
};

extern const TextPair kSearchingDeviceText;
extern const TextPair kSelectDeviceFailedText;  // followed by the error's text

}  // namespace keywright

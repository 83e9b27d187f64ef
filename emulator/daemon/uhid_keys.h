// SPDX-License-Identifier: Apache-2.0
// `serve --uhid`: every plugged key of the table becomes a kernel HID device,
// created when the key is plugged in and destroyed when it is unplugged.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dedi/emulator_protocol.h"
#include "key_table.h"
#include "uhid_device.h"

namespace dedi::emulator {

class UhidKeys {
 public:
  // Creates a device for every key plugged in now. Throws std::runtime_error
  // with a message for the user when /dev/uhid cannot be used.
  explicit UhidKeys(KeyTable& table);
  ~UhidKeys();
  UhidKeys(const UhidKeys&) = delete;
  UhidKeys& operator=(const UhidKeys&) = delete;

  // A key was plugged in or unplugged; from any thread.
  void Apply(const DeviceEvent& event);

 private:
  void Create(const DeviceInfo& key);

  KeyTable& table_;
  std::mutex mutex_;
  std::map<std::uint32_t, std::unique_ptr<UhidDevice>> devices_;  // by handle
  // Unplugged keys' devices whose thread may still finish a transfer:
  // unplugging never waits for one. Freed once ended, or at the end.
  std::vector<std::unique_ptr<UhidDevice>> removed_;
};

}  // namespace dedi::emulator

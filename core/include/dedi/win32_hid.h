// SPDX-License-Identifier: Apache-2.0
// The Windows HID backend's seam to the system: where it lists the present
// HID interfaces and how it hears of their arrivals and removals. The
// platform controller uses the system's; tests give it their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dedi/hid.h"

namespace dedi {

class HidInterfaceSource {
 public:
  virtual ~HidInterfaceSource() = default;

  // The paths of every present HID interface, in the system's order.
  virtual std::vector<std::wstring> list() = 0;

  // From now until the source is destroyed, calls `changed` (on any thread)
  // after every arrival or removal of a HID interface. False when the system
  // offers no such notification: the controller then compares listings.
  virtual bool watch(std::function<void()> changed) = 0;
};

// The configuration manager's listing and notification (the notification
// needs Windows 8 or later).
std::unique_ptr<HidInterfaceSource> make_system_hid_interfaces();

// The Windows HID controller over `source`.
std::unique_ptr<HidController> make_win32_hid_controller(std::unique_ptr<HidInterfaceSource> source);

}  // namespace dedi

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

  // From now until the source is destroyed, calls `changed` after every
  // arrival or removal of a HID interface. False when the system offers no
  // such notification: the controller then compares listings.
  virtual bool watch(std::function<void()> changed) = 0;

  // Lets the notifications that wait for the calling thread arrive (those
  // that come as window messages). False when none can arrive for this
  // thread, so that the controller compares listings for this call instead.
  virtual bool deliver_pending() { return true; }
};

// The configuration manager's listing. Arrivals and removals come from the
// configuration manager's notification (Windows 8 and later) on a thread of
// the system; where it is missing (Windows 7, Wine 8), as WM_DEVICECHANGE to
// a message-only window of the thread that calls watch(), which that thread
// receives while it processes messages.
std::unique_ptr<HidInterfaceSource> make_system_hid_interfaces();

// The class of that window, by which tests find it.
inline constexpr wchar_t kDeviceChangeWindowClass[] = L"DediHidDeviceChanges";

// The Windows HID controller over `source`.
std::unique_ptr<HidController> make_win32_hid_controller(std::unique_ptr<HidInterfaceSource> source);

}  // namespace dedi

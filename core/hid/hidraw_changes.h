// SPDX-License-Identifier: Apache-2.0
// Arrivals and removals of hidraw devices on Linux: udev's events where a
// udev daemon runs, else the kernel's own device nodes coming and going in
// /dev (containers and minimal systems have no udev daemon, whose events
// then never come).
#pragma once

#include <memory>

namespace dedi {

class HidrawChanges {
 public:
  virtual ~HidrawChanges() = default;
  // True once after any hidraw device arrived or left since the last call;
  // never blocks.
  virtual bool take() = 0;
};

// Chooses the route and names it in the HID trace.
std::unique_ptr<HidrawChanges> watch_hidraw_changes();

}  // namespace dedi

// SPDX-License-Identifier: Apache-2.0
// The device access core of this process, in the administration tool's variant.
#pragma once

#include <memory>

#include "dedi/device_registry.h"

namespace keywright::cli {

// Over the default HID backend (the emulator daemon when DEDI_EMULATOR names one).
inline std::unique_ptr<dedi::TclsHID> OpenKeyAccess() {
  dedi::CoreOptions options;
  options.variant = dedi::CoreVariant::Tool;
  return std::make_unique<dedi::TclsHID>(dedi::make_default_hid_controller(), options);
}

}  // namespace keywright::cli

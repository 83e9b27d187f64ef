// SPDX-License-Identifier: Apache-2.0
// The device backend of development and test builds: the emulator daemon's
// virtual keys when DEDI_EMULATOR names one, otherwise the platform's HID.
#include <cstdlib>

#include "dedi/emulator_backend.h"

namespace dedi {

std::unique_ptr<HidController> make_default_hid_controller() {
  if (const char* address = std::getenv("DEDI_EMULATOR"); address && *address) {
    return make_emulator_controller(address);
  }
  return make_platform_hid_controller();
}

}  // namespace dedi

/*
 * Picks the key backend: the emulator daemon when DEDI_EMULATOR is set and non-empty, otherwise
 * the platform's HID.
 */
#include <cstdlib>

#include "dedi/hid.h"

namespace dedi {

std::unique_ptr<HidController> make_default_hid_controller() {
  if (const char* address = std::getenv("DEDI_EMULATOR"); address && *address) {
    return make_emulator_controller(address);
  }
  return make_platform_hid_controller();
}

}  // namespace dedi

// SPDX-License-Identifier: Apache-2.0
// The device backend of the builds users install: the platform's HID only,
// so that no setting of the environment can put a software key in place of
// a physical one.
#include "dedi/hid.h"

namespace dedi {

std::unique_ptr<HidController> make_default_hid_controller() { return make_platform_hid_controller(); }

}  // namespace dedi

#include "dedi/hid.h"

namespace dedi {

std::unique_ptr<HidController> make_default_hid_controller() { return make_platform_hid_controller(); }

}  // namespace dedi

// The class object of clsHIDLock: every CreateInstance makes a new object.
#pragma once

#include <unknwn.h>

namespace dedi::com {

// One per process; its references keep the server loaded.
IClassFactory& HidLockClassFactory();

}  // namespace dedi::com

// SPDX-License-Identifier: Apache-2.0
// The class object of the server's class: every CreateInstance makes a new
// object (multi-instance).
#pragma once

#include <unknwn.h>

namespace dedi::com {

// One per process; its references keep the server loaded.
IClassFactory& ServerClassFactory();

}  // namespace dedi::com

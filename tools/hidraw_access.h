// SPDX-License-Identifier: Apache-2.0
// Keys whose hidraw device node this user may not open. The library reports
// a transfer to such a key as "Error in USB IO"; the tool says why.
#pragma once

#include <string>
#include <vector>

namespace dedi::tools {

struct InaccessibleKey {
  std::string node;    // /dev/hidrawN
  std::string serial;  // as the key reports it (hexadecimal digits)
};

// Tarsk keys (vendor 03EB, product 8AC8 or 8ACA) listed under
// /sys/class/hidraw whose node cannot be opened for reading and writing.
std::vector<InaccessibleKey> InaccessibleKeys();

}  // namespace dedi::tools

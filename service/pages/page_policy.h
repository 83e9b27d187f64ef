// SPDX-License-Identifier: Apache-2.0
// What a browser lets the administration pages do (Content-Security-Policy):
// show their own images, run their own scripts only (named by their hashes,
// so no text written into a page can ever run), send their forms only here,
// and be shown inside no other page.
#pragma once

#include <string>

namespace dedi::service {

const std::string& PageContentSecurityPolicy();

}  // namespace dedi::service

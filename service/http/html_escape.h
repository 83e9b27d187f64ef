// SPDX-License-Identifier: Apache-2.0
// Every value written into a page goes through here: markup characters become
// entities, and so does anything outside ASCII, so a page is plain ASCII
// whatever character set the browser assumes.
#pragma once

#include <string>
#include <string_view>

namespace dedi::service {

std::string EscapeHtml(std::u16string_view text);
std::string EscapeHtml(std::string_view ascii_text);

}  // namespace dedi::service

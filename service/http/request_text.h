// SPDX-License-Identifier: Apache-2.0
// Texts that arrive in a request (path, parameters) are bytes: UTF-8 when they
// are valid UTF-8, otherwise one ISO-8859-1 character per byte, so no input is
// ever refused for its encoding.
#pragma once

#include <string>
#include <string_view>

namespace dedi::service {

std::u16string DecodeRequestText(std::string_view bytes);

// Paths are routed by their lower-cased form; only ASCII letters change.
std::string LowerAscii(std::string text);

}  // namespace dedi::service

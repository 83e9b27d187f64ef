// SPDX-License-Identifier: Apache-2.0
// How the pages turn what is typed into the record's dotted texts and back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "keywright/password_code_page.h"

namespace keywright {

// A typed password as sixteen dotted byte values: its bytes in the code
// page, the first sixteen, padded with 0. Nullopt when the code page cannot
// hold one of its characters.
std::optional<std::u16string> PasswordToDotted(std::u16string_view typed, const PasswordCodePage& code_page);

// Sixteen dotted values back to the text a password box shows; the zero
// padding ends the text.
std::u16string DottedToPassword(std::u16string_view dotted, const PasswordCodePage& code_page);

// The text of a masked box with every blank removed ("0  .0  .0  .0  " gives "0.0.0.0").
std::u16string WithoutBlanks(std::u16string_view masked);

// The masked vendor code and main key boxes hold groups of three positions
// ("10 .20 .300.4  "). The first group of 256 or more becomes "0  "; the
// caret goes to the start of that group. Nullopt when every group fits a byte.
struct MendedGroups {
  std::u16string text;
  std::size_t caret;
};
std::optional<MendedGroups> MendOversizedGroup(std::u16string_view masked);

// Random Key: sixteen numbers from 0 to 254 joined by ".".
std::u16string RandomKeyText();

}  // namespace keywright

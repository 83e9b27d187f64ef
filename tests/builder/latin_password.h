// SPDX-License-Identifier: Apache-2.0
// Passwords of plain Latin letters, which both editions send to a key as
// the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "keywright/dotted_text.h"

namespace keywright {

inline const PasswordCodePage& LatinCodePage() {
  static const PasswordCodePage code_page("windows-1252");
  return code_page;
}

inline std::u16string LatinPassword(std::u16string_view typed) { return *PasswordToDotted(typed, LatinCodePage()); }

}  // namespace keywright

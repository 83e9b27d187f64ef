// SPDX-License-Identifier: Apache-2.0
// Strings across the automation boundary: BSTRs in, BSTRs out.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <optional>
#include <string>

namespace dedi::com {

// A copy of an input string; NULL is the empty text.
std::u16string Text(BSTR value);

// A new string for an output, which the caller frees; the empty text is NULL.
// Throws std::bad_alloc when the platform's allocator fails.
void Store(BSTR* Value, const std::u16string& text);
// No text: the output is left as it is.
void Store(BSTR* Value, const std::optional<std::u16string>& text);

}  // namespace dedi::com

// SPDX-License-Identifier: Apache-2.0
// Texts and numbers across the library boundary: BSTR arguments in, result
// variables out, numbers in full integer slots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LTarskHIDLock.h"

namespace dedi::lib {

// Numbers arrive in full integer slots; only their low bits count.
inline std::uint16_t Low16(unsigned int value) { return static_cast<std::uint16_t>(value & 0xFFFFu); }
inline std::uint8_t Low8(unsigned int value) { return static_cast<std::uint8_t>(value & 0xFFu); }

// A copy of an argument; NULL is the empty text.
std::u16string ReadText(BSTR text);

// Frees what the caller's variable holds and stores `value` there (an empty
// value as NULL). A NULL variable address drops the value.
void StoreText(BSTR* variable, std::u16string_view value);

// As above; nullopt leaves the variable exactly as it was.
void StoreOptionalText(BSTR* variable, const std::optional<std::u16string>& value);

}  // namespace dedi::lib

// SPDX-License-Identifier: Apache-2.0
#include "boundary.h"

#include <cstddef>

namespace dedi::lib {

// The length comes from the prefix (0 for NULL), so zero units inside the text are copied like any
// other unit.
std::u16string ReadText(BSTR text) {
  const unsigned int length = SysStringLen(text);
  std::u16string copy(length, u'\0');
  for (unsigned int i = 0; i < length; ++i) copy[i] = static_cast<char16_t>(text[i]);
  return copy;
}

void StoreText(BSTR* variable, std::u16string_view value) {
  if (!variable) return;
  BSTR stored = nullptr;
  if (!value.empty()) {
    // Out of memory leaves the empty text rather than the caller's old one.
    stored = SysAllocStringLen(nullptr, static_cast<unsigned int>(value.size()));
    if (stored) {
      for (std::size_t i = 0; i < value.size(); ++i) stored[i] = static_cast<OLECHAR>(value[i]);
    }
  }
  // The old string is freed only after the new one is filled, so a value that views the caller's
  // old text is still read intact.
  SysFreeString(*variable);
  *variable = stored;
}

void StoreOptionalText(BSTR* variable, const std::optional<std::u16string>& value) {
  if (value) StoreText(variable, std::u16string_view(*value));
}

}  // namespace dedi::lib

// SPDX-License-Identifier: Apache-2.0
#include "bstr_text.h"

#include <new>

namespace dedi::com {

std::u16string Text(BSTR value) {
  // SysStringLen gives 0 for a NULL BSTR, so NULL yields empty text.
  std::u16string text(SysStringLen(value), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(value[i]);
  return text;
}

void Store(BSTR* Value, const std::u16string& text) {
  // Returns before allocating, leaving *Value as the caller set it.
  if (text.empty()) return;
  // Room for the length plus terminator, filled by the loop.
  BSTR stored = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  if (!stored) throw std::bad_alloc();
  for (std::size_t i = 0; i < text.size(); ++i) stored[i] = static_cast<OLECHAR>(text[i]);
  *Value = stored;
}

void Store(BSTR* Value, const std::optional<std::u16string>& text) {
  if (text) Store(Value, *text);
}

}  // namespace dedi::com

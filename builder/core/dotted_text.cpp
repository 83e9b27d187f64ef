#include "keywright/dotted_text.h"

#include <algorithm>

#include "dedi/ConvertorUnit.h"
#include "keywright/token_detail.h"

namespace keywright {

namespace {
constexpr std::uint16_t kPasswordBytes = 16;
}

std::u16string PasswordToDotted(std::u16string_view typed) {
  return dedi::ConvStringToDelimiteredString(typed, kPasswordBytes, u".").value_or(std::u16string(kZeroSixteen));
}

std::u16string DottedToPassword(std::u16string_view dotted) {
  std::u16string text = dedi::ConvDelimiteredStringToString(dotted, kPasswordBytes, u".").value_or(u"");
  const auto end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

std::u16string WithoutBlanks(std::u16string_view masked) {
  std::u16string text(masked);
  std::erase(text, u' ');
  return text;
}

}  // namespace keywright

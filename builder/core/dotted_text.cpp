#include "keywright/dotted_text.h"

#include <QRandomGenerator>

#include <algorithm>

#include "dedi/ConvertorUnit.h"
#include "keywright/token_detail.h"

namespace keywright {

namespace {
constexpr std::uint16_t kPasswordBytes = 16;
constexpr std::size_t kGroupWidth = 3;
constexpr unsigned kByteLimit = 256;
constexpr unsigned kKeyBytes = 16;
// A random key leaves out 255 in every byte.
constexpr unsigned kRandomKeyLimit = 255;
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

std::optional<MendedGroups> MendOversizedGroup(std::u16string_view masked) {
  std::size_t start = 0;
  while (start <= masked.size()) {
    std::size_t end = masked.find(u'.', start);
    if (end == std::u16string_view::npos) end = masked.size();
    unsigned value = 0;
    for (char16_t c : masked.substr(start, end - start))
      if (c >= u'0' && c <= u'9') value = std::min(value * 10 + static_cast<unsigned>(c - u'0'), 9999u);
    if (value >= kByteLimit) {
      std::u16string text(masked);
      text.replace(start, std::min(kGroupWidth, end - start), std::u16string(u"0  ").substr(0, std::min(kGroupWidth, end - start)));
      return MendedGroups{text, start};
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::u16string RandomKeyText() {
  std::u16string text;
  for (unsigned i = 0; i < kKeyBytes; ++i) {
    if (i > 0) text += u'.';
    for (char c : std::to_string(QRandomGenerator::system()->bounded(kRandomKeyLimit))) text += static_cast<char16_t>(c);
  }
  return text;
}

}  // namespace keywright

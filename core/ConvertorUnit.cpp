// SPDX-License-Identifier: Apache-2.0
// Conversions between the text forms of byte strings. A conversion that cannot
// read its input returns nullopt so that the caller keeps its old result.
#include "dedi/ConvertorUnit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dedi {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Characters people put between hexadecimal pairs; they carry no value.
constexpr std::u16string_view kHexSeparators = u" -.,";

std::u16string Widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::u16string Decimal(std::uint8_t value) { return Widen(std::to_string(value)); }

// Upper case, at least two digits.
std::u16string Hex(std::uint32_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), kHexDigits[value & 0xFu]);
    value >>= 4;
  } while (value != 0);
  if (digits.size() < 2) digits.insert(digits.begin(), u'0');
  return digits;
}

// Joins items with a separator that may be empty or longer than one character.
class ItemWriter {
 public:
  explicit ItemWriter(std::u16string_view separator) : separator_(separator) {}

  void Add(std::u16string_view item) {
    if (!empty_) text_ += separator_;
    text_ += item;
    empty_ = false;
  }

  std::u16string Take() { return std::move(text_); }

 private:
  std::u16string_view separator_;
  std::u16string text_;
  bool empty_ = true;
};

// Only the first character of the separator splits; nothing to split at, or
// nothing in the text, leaves the caller's result as it was.
std::optional<std::vector<std::u16string>> SplitAtSeparator(std::u16string_view text,
                                                            std::u16string_view separator) {
  if (separator.empty()) return std::nullopt;
  std::vector<std::u16string> items = SplitDelimitedText(text, separator.front());
  if (items.empty()) return std::nullopt;
  return items;
}

// The integer values of the first `count` items; nullopt when one is not a number.
std::optional<std::vector<std::int32_t>> ItemValues(const std::vector<std::u16string>& items,
                                                    std::size_t count) {
  std::vector<std::int32_t> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::int32_t> value = ParsePlatformInteger(items[i]);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

std::u16string WithoutHexSeparators(std::u16string_view text) {
  std::u16string digits;
  for (const char16_t c : text) {
    if (kHexSeparators.find(c) == std::u16string_view::npos) digits.push_back(c);
  }
  return digits;
}

// The values of the first `count` digit pairs; nullopt when one is not hexadecimal.
std::optional<std::vector<std::uint8_t>> HexPairValues(std::u16string_view digits, std::size_t count) {
  std::vector<std::uint8_t> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int high = HexDigitValue(digits[2 * i]);
    const int low = HexDigitValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    values.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return values;
}

// UTF-8 for the programs that print or read texts.
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Decodes the sequence at text[pos] and steps over it. An ill-formed sequence
// gives U+FFFD and is stepped over as far as it was a valid beginning (at
// least one byte), the replacement practice Unicode recommends.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos++]);
  if (lead < 0x80) return lead;
  std::size_t trail_count = 0;
  char32_t c = 0;
  // The second byte's range also rules out overlong forms, surrogates and
  // code points above U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail_count = 1;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail_count = 3;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;
  }
  for (std::size_t i = 0; i < trail_count; ++i) {
    if (pos == text.size()) return kReplacementCharacter;
    const auto byte = static_cast<std::uint8_t>(text[pos]);
    if (byte < low || byte > high) return kReplacementCharacter;
    c = (c << 6) | (byte & 0x3Fu);
    ++pos;
    low = 0x80;
    high = 0xBF;
  }
  return c;
}

// Negative numbers show their 32-bit two's complement, as the platform's
// hexadecimal formatting does.
std::u16string HexOfInteger(std::int32_t value) { return Hex(static_cast<std::uint32_t>(value)); }

// Character codes keep the low sixteen bits of the number.
char16_t CharacterOfInteger(std::int32_t value) {
  return static_cast<char16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

}  // namespace

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

std::optional<std::u16string> ConvStringToDelimiteredString(std::u16string_view strCnv, std::uint16_t ALen,
                                                            std::u16string_view DSep) {
  const std::string bytes = ToAnsiBytes(strCnv);
  const std::size_t count = ALen != 0 ? ALen : strCnv.size();
  // A character outside the BMP becomes one '?', so the code page can supply
  // fewer bytes than there are characters; the missing ones count as padding.
  const std::size_t written = std::min({count, strCnv.size(), bytes.size()});
  ItemWriter out(DSep);
  for (std::size_t i = 0; i < written; ++i) out.Add(Decimal(static_cast<std::uint8_t>(bytes[i])));
  for (std::size_t i = written; i < count; ++i) out.Add(u"0");
  return out.Take();
}

std::optional<std::u16string> ConvDelimiteredStringToString(std::u16string_view strDCnv, std::uint16_t ALen,
                                                            std::u16string_view DSep) {
  const auto items = SplitAtSeparator(strDCnv, DSep);
  if (!items) return std::nullopt;
  // ALen names the last index taken, so a non-zero ALen takes ALen + 1 items.
  const std::size_t last = ALen != 0 ? std::min<std::size_t>(ALen, items->size() - 1) : items->size() - 1;
  const auto values = ItemValues(*items, last + 1);
  if (!values) return std::nullopt;
  std::u16string text;
  for (const std::int32_t value : *values) text.push_back(CharacterOfInteger(value));
  return text;
}

std::optional<std::u16string> ConvHexStringToDelimiteredString(std::u16string_view strHCnv, std::uint16_t ALen,
                                                               std::u16string_view DSep) {
  const std::u16string digits = WithoutHexSeparators(strHCnv);
  if (std::size_t{2} * ALen > digits.size()) return std::nullopt;
  const std::size_t digit_count = ALen != 0 ? std::size_t{2} * ALen : digits.size();
  const auto values = HexPairValues(digits, digit_count / 2);
  if (!values) return std::nullopt;
  ItemWriter out(DSep);
  for (const std::uint8_t value : *values) out.Add(Decimal(value));
  return out.Take();
}

std::optional<std::u16string> ConvDelimiteredStringToHexString(std::u16string_view strDCnv, std::uint16_t ALen,
                                                               std::u16string_view DSep, std::u16string_view HSep) {
  const auto items = SplitAtSeparator(strDCnv, DSep);
  if (!items) return std::nullopt;
  const std::size_t count = ALen != 0 ? ALen : items->size();
  const auto values = ItemValues(*items, std::min(count, items->size()));
  if (!values) return std::nullopt;
  ItemWriter out(HSep);
  for (const std::int32_t value : *values) out.Add(HexOfInteger(value));
  for (std::size_t i = values->size(); i < count; ++i) out.Add(u"00");
  return out.Take();
}

std::optional<std::u16string> ConvStringToHEXString(std::u16string_view strCnv, std::uint16_t ALen,
                                                    std::u16string_view HSep) {
  const std::size_t count = ALen != 0 ? ALen : strCnv.size();
  const std::size_t written = std::min(count, strCnv.size());
  ItemWriter out(HSep);
  for (std::size_t i = 0; i < written; ++i) out.Add(Hex(strCnv[i]));
  for (std::size_t i = written; i < count; ++i) out.Add(u"00");
  return out.Take();
}

std::optional<std::u16string> ConvHEXStringToString(std::u16string_view strHCnv, std::uint16_t ALen) {
  const std::u16string digits = WithoutHexSeparators(strHCnv);
  const std::size_t digit_count =
      ALen != 0 ? std::min(digits.size(), std::size_t{2} * ALen) : digits.size();
  const auto values = HexPairValues(digits, digit_count / 2);
  if (!values) return std::nullopt;
  return std::u16string(values->begin(), values->end());
}

void ParseDottedBytes(std::u16string_view text, std::span<std::uint8_t> dest) {
  std::ranges::fill(dest, std::uint8_t{0});
  const std::vector<std::u16string> items = SplitDelimitedText(text, u'.');
  const std::size_t count = std::min(items.size(), dest.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::int32_t> value = ParsePlatformInteger(items[i]);
    if (value && *value >= 0 && *value <= 255) dest[i] = static_cast<std::uint8_t>(*value);
  }
}

std::u16string BytesToDotted(std::span<const std::uint8_t> bytes) {
  ItemWriter out(u".");
  for (const std::uint8_t byte : bytes) out.Add(Decimal(byte));
  return out.Take();
}

std::u16string BytesToHex(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  for (const std::uint8_t byte : bytes) text += Hex(byte);
  return text;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    char32_t c = text[pos];
    if (IsHighSurrogate(c) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++pos] - 0xDC00u);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacementCharacter;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) AppendUtf16(out, DecodeUtf8(text, pos));
  return out;
}

}  // namespace dedi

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

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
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

// Negative numbers show their 32-bit two's complement, as the platform's
// hexadecimal formatting does.
std::u16string HexOfInteger(std::int32_t value) { return Hex(static_cast<std::uint32_t>(value)); }

// Character codes keep the low sixteen bits of the number.
char16_t CharacterOfInteger(std::int32_t value) {
  return static_cast<char16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

}  // namespace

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

}  // namespace dedi

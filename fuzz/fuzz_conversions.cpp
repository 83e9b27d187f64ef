// SPDX-License-Identifier: Apache-2.0
// Drives every text conversion, the delimited-text splitter, the integer
// reader, the encoders and the error tables with one input, and checks what
// must hold for any input.
//
// Input: two bytes ALen (see AlenOf), one byte each choosing DSep and HSep,
// one byte choosing the delimiter of the splitter, then the text: a byte below
// 0xFF is the character with that code, 0xFF followed by two bytes (low byte
// first) is any UTF-16 code unit; only the first 64 characters count.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedi/ConvertorUnit.h"
#include "dedi/errors.h"

namespace {

using dedi::ToUtf8;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Every conversion makes an item per character, each a string of its own:
// longer texts only cost more of the same work.
constexpr std::size_t kMaxTextLength = 64;

class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }

  // At most kMaxTextLength characters.
  std::u16string RestAsText() {
    std::u16string text;
    while (pos_ < bytes_.size() && text.size() < kMaxTextLength) {
      const std::uint8_t b = Byte();
      if (b != 0xFF) {
        text.push_back(b);
      } else {
        const std::uint8_t low = Byte();
        text.push_back(static_cast<char16_t>(low | (Byte() << 8)));
      }
    }
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Separators worth trying: the usual ones, white space, the quote, code 0,
// digits and a Farsi letter.
std::u16string Separator(std::uint8_t choice) {
  constexpr char16_t kChars[] = {u'.', u',', u' ', u'-', u';', u'"', u'\t', u'\0',
                                 u'0', u'A', u'$', u'x', u'+', u':', u'\u06A9', u'\r'};
  const std::size_t length = choice >> 6;
  return std::u16string(length, kChars[choice & 0x0F]);
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }
bool IsWhiteSpace(char16_t c) { return c >= 1 && c <= 32; }
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

std::u16string WithoutHexSeparators(std::u16string_view text) {
  std::u16string digits;
  for (const char16_t c : text) {
    if (std::u16string_view(u" -.,").find(c) == std::u16string_view::npos) digits.push_back(c);
  }
  return digits;
}

// The first n characters of text, padded with code 0.
std::u16string FirstPadded(std::u16string_view text, std::size_t n) {
  std::u16string out(text.substr(0, std::min(n, text.size())));
  out.resize(n, u'\0');
  return out;
}

std::u16string Quoted(std::u16string_view item) {
  std::u16string out = u"\"";
  for (const char16_t c : item) {
    out.push_back(c);
    if (c == u'"') out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

void CheckStringToDelimitered(std::u16string_view text, std::uint16_t alen, std::u16string_view dsep) {
  const auto any = dedi::ConvStringToDelimiteredString(text, alen, dsep);
  Require(any.has_value(), "ConvStringToDelimiteredString always gives a result");

  const std::size_t n = alen != 0 ? alen : text.size();
  const auto dotted = dedi::ConvStringToDelimiteredString(text, alen, u".");
  const auto items = dedi::SplitDelimitedText(*dotted, u'.');
  Require(items.size() == n, "one decimal item per character");
  for (const auto& item : items) {
    const auto value = dedi::ParsePlatformInteger(item);
    Require(value && *value >= 0 && *value <= 255, "decimal items are bytes");
  }
  // ASCII is the same in every ANSI code page, so it reads back unchanged
  // (ALen names the last index on the way back).
  const bool ascii = std::ranges::all_of(text, [](char16_t c) { return c < 0x80; });
  if (ascii && n > 0) {
    const auto back = dedi::ConvDelimiteredStringToString(*dotted, static_cast<std::uint16_t>(alen == 0 ? 0 : alen - 1), u".");
    Require(back == FirstPadded(text, n), "ASCII text survives the decimal form");
  }
}

void CheckStringToHex(std::u16string_view text, std::uint16_t alen, std::u16string_view hsep) {
  const auto hex = dedi::ConvStringToHEXString(text, alen, hsep);
  Require(hex.has_value(), "ConvStringToHEXString always gives a result");
  Require(std::ranges::all_of(*hex, [&](char16_t c) { return IsHexDigit(c) || hsep.find(c) != hsep.npos; }),
          "ConvStringToHEXString writes only hex digits and HSep");

  const std::size_t n = alen != 0 ? alen : text.size();
  const bool bytes = std::ranges::all_of(text, [](char16_t c) { return c <= 0xFF; });
  if (bytes) {
    const auto plain = dedi::ConvStringToHEXString(text, alen, u"");
    Require(plain->size() == 2 * n, "two digits per character up to 0xFF");
    Require(dedi::ConvHEXStringToString(*plain, 0) == FirstPadded(text, n), "byte text survives the hex form");
  }
}

void CheckHexToString(std::u16string_view text, std::uint16_t alen) {
  const auto chars = dedi::ConvHEXStringToString(text, alen);
  if (!chars) return;
  if (alen != 0) Require(chars->size() <= alen, "at most ALen characters");
  Require(std::ranges::all_of(*chars, [](char16_t c) { return c <= 0xFF; }), "hex pairs give codes up to 0xFF");
  const std::u16string digits = Upper(WithoutHexSeparators(text));
  Require(dedi::ConvStringToHEXString(*chars, 0, u"") == digits.substr(0, 2 * chars->size()),
          "hex pairs read back as written");

  const auto dotted = dedi::ConvHexStringToDelimiteredString(text, alen, u".");
  if (dotted) {
    Require(dedi::ConvDelimiteredStringToHexString(*dotted, 0, u".", u"") == digits.substr(0, 2 * chars->size()) ||
                chars->empty(),
            "both hex readers see the same pairs");
  }
}

void CheckHexToDelimitered(std::u16string_view text, std::uint16_t alen, std::u16string_view dsep) {
  const auto dotted = dedi::ConvHexStringToDelimiteredString(text, alen, dsep);
  if (!dotted) return;
  Require(dedi::ConvHEXStringToString(text, alen).has_value(), "a readable hex text reads as characters too");
}

void CheckDelimiteredConversions(std::u16string_view text, std::uint16_t alen, std::u16string_view dsep,
                                 std::u16string_view hsep) {
  const auto chars = dedi::ConvDelimiteredStringToString(text, alen, dsep);
  const auto hex = dedi::ConvDelimiteredStringToHexString(text, alen, dsep, hsep);
  if (hex) {
    Require(std::ranges::all_of(*hex, [&](char16_t c) { return IsHexDigit(c) || hsep.find(c) != hsep.npos; }),
            "ConvDelimiteredStringToHexString writes only hex digits and HSep");
  }
  if (alen == 0) {
    Require(chars.has_value() == hex.has_value(), "both delimited readers accept the same items");
  }
  if (chars) {
    const auto items = dedi::SplitDelimitedText(text, dsep.front());
    const std::size_t expected = alen != 0 ? std::min<std::size_t>(alen + 1u, items.size()) : items.size();
    Require(chars->size() == expected, "one character per item taken");
  }
}

void CheckDottedBytes(std::u16string_view text, std::span<const std::uint8_t> raw) {
  // Guard bytes around the destination must stay as they are.
  std::array<std::uint8_t, 20> buffer{};
  buffer.fill(0xA5);
  dedi::ParseDottedBytes(text, std::span(buffer).subspan(2, 16));
  Require(buffer[0] == 0xA5 && buffer[1] == 0xA5 && buffer[18] == 0xA5 && buffer[19] == 0xA5,
          "ParseDottedBytes writes only its destination");
  std::array<std::uint8_t, 4> four{};
  dedi::ParseDottedBytes(text, four);
  Require(std::ranges::equal(four, std::span(buffer).subspan(2, 4)), "a shorter destination gets the same bytes");

  std::array<std::uint8_t, 16> original{};
  std::ranges::copy(raw.first(std::min(raw.size(), original.size())), original.begin());
  std::array<std::uint8_t, 16> parsed{};
  dedi::ParseDottedBytes(dedi::BytesToDotted(original), parsed);
  Require(parsed == original, "bytes survive the dotted form");
  Require(dedi::ConvHexStringToDelimiteredString(dedi::BytesToHex(original), 0, u".") == dedi::BytesToDotted(original),
          "hex and dotted forms of bytes agree");
}

void CheckSplitter(std::u16string_view text, char16_t delimiter) {
  const auto items = dedi::SplitDelimitedText(text, delimiter);
  if (delimiter == u'"' || delimiter == u'\0') return;

  // Quoting every item and joining them gives the same items back.
  std::u16string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined.push_back(delimiter);
    joined += Quoted(items[i]);
  }
  Require(dedi::SplitDelimitedText(joined, delimiter) == items, "quoted items split back unchanged");

  const std::u16string_view visible = text.substr(0, text.find(u'\0'));
  if (visible.find(u'"') != visible.npos) return;
  for (const auto& item : items) {
    Require(std::ranges::none_of(item, [&](char16_t c) { return IsWhiteSpace(c) || c == delimiter || c == 0; }),
            "unquoted items hold no white space and no delimiter");
  }
}

void CheckInteger(std::u16string_view text) {
  const auto value = dedi::ParsePlatformInteger(text);
  if (!value) return;
  const std::string decimal = std::to_string(*value);
  Require(dedi::ParsePlatformInteger(std::u16string(decimal.begin(), decimal.end())) == value,
          "an integer reads back from its decimal form");
}

void CheckEncodings(std::u16string_view text, std::span<const std::uint8_t> raw) {
  const std::string utf8 = ToUtf8(text);
  const bool well_formed = [&] {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!IsSurrogate(text[i])) continue;
      if (text[i] >= 0xDC00 || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
    return true;
  }();
  if (well_formed) Require(dedi::FromUtf8(utf8) == text, "UTF-16 survives UTF-8");
  Require(ToUtf8(dedi::FromUtf8(utf8)) == utf8, "ToUtf8 writes well-formed UTF-8");

  const std::string_view bytes(reinterpret_cast<const char*>(raw.data()), raw.size());
  const std::u16string decoded = dedi::FromUtf8(bytes);
  if (decoded.find(u'\uFFFD') == decoded.npos) Require(ToUtf8(decoded) == bytes, "UTF-8 survives UTF-16");

  // Latin-1 keeps codes up to 0xFF and has '?' for every other character.
  std::string latin1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    latin1.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
  }
  Require(dedi::EncodeForWire(text, "ISO-8859-1") == latin1, "ISO-8859-1 encoding");
  Require(dedi::EncodeForWire(text, "WINDOWS-1256").size() == latin1.size(), "one byte per character in windows-1256");
  Require(dedi::EncodeForWire(text, "WINDOWS-1252").size() == latin1.size(), "one byte per character in windows-1252");
}

void CheckErrorTexts(std::uint8_t number, std::uint8_t table_choice) {
  const auto table = static_cast<dedi::ErrorTextTable>(table_choice % 3);
  Require(!dedi::ErrorTextEn(number, table).empty() && !dedi::ErrorTextFa(number, table).empty(),
          "every number has texts");
}

// ALen decides how many items every conversion makes, and so the cost of
// the whole input: mostly below 32, which reaches every case (0, shorter
// than the text, longer); any value up to 255 (past any one-byte count) only
// when the high byte is 0xFF.
std::uint16_t AlenOf(std::uint16_t bytes) {
  return (bytes & 0xFF00) == 0xFF00 ? bytes & 0xFF : bytes & 0x1F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input's bytes as bytes (UTF-8 and dotted forms): as many as the text may hold.
  const std::span<const std::uint8_t> raw(data, std::min(size, 3 * kMaxTextLength));
  Input input(std::span(data, size));
  const std::uint8_t alen_low = input.Byte();
  const auto alen_bytes = static_cast<std::uint16_t>(alen_low | (input.Byte() << 8));
  const std::uint16_t alen = AlenOf(alen_bytes);
  const std::u16string dsep = Separator(input.Byte());
  const std::u16string hsep = Separator(input.Byte());
  const auto delimiter = static_cast<char16_t>(Separator(input.Byte() | 0x40).front());
  const std::u16string text = input.RestAsText();

  CheckStringToDelimitered(text, alen, dsep);
  CheckStringToHex(text, alen, hsep);
  CheckHexToString(text, alen);
  CheckHexToDelimitered(text, alen, dsep);
  CheckDelimiteredConversions(text, alen, dsep, hsep);
  CheckDottedBytes(text, raw);
  CheckSplitter(text, delimiter);
  CheckInteger(text);
  CheckEncodings(text, raw);
  CheckErrorTexts(alen_low, static_cast<std::uint8_t>(alen_bytes >> 8));
  return 0;
}

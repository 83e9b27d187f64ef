// Text to the byte encodings the system speaks: the ANSI code page, the
// character sets of the service's answers, and UTF-8 for programs that print.
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {

constexpr const char* kDefaultAnsiCodePage = "WINDOWS-1252";

// iconv reads the UTF-16 text in place, in this machine's byte order.
constexpr const char* kNativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// What Windows puts for a character its code page lacks.
constexpr char kDefaultChar = '?';

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

class IconvConverter {
 public:
  IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == kFailed) throw std::invalid_argument(std::string("unknown character set: ") + to);
  }
  ~IconvConverter() { iconv_close(cd_); }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  iconv_t get() const { return cd_; }

 private:
  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  iconv_t cd_;
};

// Code units the character at text[pos] takes: two for a surrogate pair.
std::size_t CharacterLength(std::u16string_view text, std::size_t pos) {
  return IsHighSurrogate(text[pos]) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1]) ? 2 : 1;
}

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

}  // namespace

std::string EncodeForWire(std::u16string_view text, const char* codepage) {
  const IconvConverter converter(codepage, kNativeUtf16);
  std::string out(text.size() + 16, '\0');
  std::size_t used = 0;
  std::size_t pos = 0;  // code units of text converted so far
  while (pos < text.size()) {
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data() + pos));
    std::size_t in_left = (text.size() - pos) * sizeof(char16_t);
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t result = iconv(converter.get(), &in, &in_left, &out_ptr, &out_left);
    const int error = errno;
    used = out.size() - out_left;
    pos = text.size() - in_left / sizeof(char16_t);
    if (result != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // EILSEQ: a character the code page lacks or a lone surrogate; EINVAL: a
      // high surrogate at the very end. Windows code pages are stateless, so
      // the default character can go straight into the output.
      if (used == out.size()) out.resize(out.size() * 2);
      out[used++] = kDefaultChar;
      pos += CharacterLength(text, pos);
    }
  }
  out.resize(used);
  return out;
}

std::string ToAnsiBytes(std::u16string_view text) {
  const char* configured = std::getenv("DEDI_ANSI_CODEPAGE");
  return EncodeForWire(text, configured != nullptr && *configured != '\0' ? configured : kDefaultAnsiCodePage);
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharacterLength(text, pos);
    char32_t c = text[pos];
    if (length == 2) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[pos + 1] - 0xDC00u);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacementCharacter;
    }
    AppendUtf8(out, c);
    pos += length;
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

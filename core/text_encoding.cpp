// SPDX-License-Identifier: Apache-2.0
// Text to the byte encodings of the platform: the ANSI code page and the
// character sets of the service's answers, through iconv.
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {

constexpr const char* kDefaultAnsiCodePage = "WINDOWS-1252";

// iconv reads the UTF-16 text in place, in this machine's byte order.
constexpr const char* kNativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// What Windows puts for a character its code page lacks.
constexpr char kDefaultChar = '?';

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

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

// iconv_open loads the character set's module and iconv_close unloads it
// again: far more than converting a short text costs. So each thread keeps
// its converters, one per character set, for its whole life (the character
// sets are few: the ANSI code page and those of the service's answers).
iconv_t ConverterTo(const char* codepage) {
  thread_local std::map<std::string, IconvConverter, std::less<>> converters;
  auto at = converters.find(std::string_view(codepage));
  if (at == converters.end())
    at = converters.emplace(std::piecewise_construct, std::forward_as_tuple(codepage),
                            std::forward_as_tuple(codepage, kNativeUtf16)).first;
  iconv(at->second.get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  return at->second.get();
}

// Code units the character at text[pos] takes: two for a surrogate pair.
std::size_t CharacterLength(std::u16string_view text, std::size_t pos) {
  return IsHighSurrogate(text[pos]) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1]) ? 2 : 1;
}

}  // namespace

std::string EncodeForWire(std::u16string_view text, const char* codepage) {
  const iconv_t converter = ConverterTo(codepage);
  std::string out(text.size() + 16, '\0');
  std::size_t used = 0;
  std::size_t pos = 0;  // code units of text converted so far
  while (pos < text.size()) {
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data() + pos));
    std::size_t in_left = (text.size() - pos) * sizeof(char16_t);
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t result = iconv(converter, &in, &in_left, &out_ptr, &out_left);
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

}  // namespace dedi

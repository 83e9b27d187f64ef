// SPDX-License-Identifier: Apache-2.0
// Text to the byte encodings of the platform on Windows: the system's ANSI
// code page and named character sets, through WideCharToMultiByte.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text passes to the API in place");

std::string Upper(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return out;
}

std::optional<UINT> Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  UINT value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<UINT>(c - '0');
  }
  return value;
}

// The names iconv knows on Linux, as Windows code page numbers.
std::optional<UINT> CodePageOf(std::string_view name) {
  const std::string upper = Upper(name);
  const std::string_view n = upper;
  if (n == "UTF-8" || n == "UTF8") return CP_UTF8;
  if (n.starts_with("WINDOWS-")) return Number(n.substr(8));
  if (n.starts_with("CP")) return Number(n.substr(2));
  if (n.starts_with("ISO-8859-")) {
    // ISO-8859-n is code page 28590 + n.
    const auto part = Number(n.substr(9));
    if (part && *part >= 1 && *part <= 15) return 28590 + *part;
  }
  return std::nullopt;
}

std::string Encode(std::u16string_view text, UINT codepage) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX / 4)) throw std::length_error("text too long to encode");
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // Characters the code page lacks become '?' rather than a look-alike, as
  // on Linux; UTF-8 holds every character and takes neither option.
  const bool utf8 = codepage == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* default_char = utf8 ? nullptr : "?";
  int size = WideCharToMultiByte(codepage, flags, units, length, nullptr, 0, default_char, nullptr);
  if (size == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    // Some code pages (the ISO-2022 family, GB18030) accept no flags.
    flags = 0;
    size = WideCharToMultiByte(codepage, flags, units, length, nullptr, 0, default_char, nullptr);
  }
  if (size == 0) throw std::invalid_argument("code page " + std::to_string(codepage) + " cannot encode text");
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codepage, flags, units, length, out.data(), size, default_char, nullptr);
  return out;
}

}  // namespace

std::string EncodeForWire(std::u16string_view text, const char* codepage) {
  const auto number = CodePageOf(codepage ? codepage : "");
  if (!number || !IsValidCodePage(*number)) {
    throw std::invalid_argument(std::string("unknown character set: ") + (codepage ? codepage : ""));
  }
  return Encode(text, *number);
}

// By number rather than CP_ACP, so a system whose ANSI code page is UTF-8
// takes the UTF-8 path.
std::string ToAnsiBytes(std::u16string_view text) { return Encode(text, GetACP()); }

}  // namespace dedi

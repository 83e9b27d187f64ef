// SPDX-License-Identifier: Apache-2.0
#include "keywright/password_code_page.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "keywright/best_fit_1256.h"

namespace keywright {

namespace {

// The UTF-16 name follows the native byte order, so a char16_t buffer seen as raw bytes matches
// what iconv expects without a byte order mark.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Owns one iconv descriptor and closes it once on destruction. Copying is deleted so two objects
// never close the same descriptor.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (valid()) iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // iconv_open signals failure by returning (iconv_t)-1, and only a valid descriptor is closed.
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }

  // Converts all of `in`; stops at the first input iconv refuses and says how far it got.
  std::string Run(std::string_view in, std::size_t& consumed) const {
    // The output buffer allows four bytes per input byte plus four. Only one iconv call is made,
    // so any input left unconverted, for whatever reason, shows up as consumed being smaller than
    // the input size.
    std::string out(4 * in.size() + 4, '\0');
    // iconv takes a non-const input pointer but does not write through it.
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    // The return value is ignored; progress is judged only from in_left.
    iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
    consumed = in.size() - in_left;
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string_view BytesOf(std::u16string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

// Takes the name by value so it can be upper-cased in place, which makes "cp1256" or
// "Windows-1256" match.
bool IsWindows1256(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name == "WINDOWS-1256" || name == "CP1256";
}

// What a Persian keyboard types for the digits: windows-1256 has no byte for them.
bool IsPersianDigit(std::u16string_view character) {
  return character.size() == 1 && character[0] >= u'\u06F0' && character[0] <= u'\u06F9';
}

// The character at the start of `text`: two code units for a surrogate pair.
std::u16string_view FirstCharacter(std::u16string_view text) {
  const bool pair = text.size() > 1 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
  return text.substr(0, pair ? 2 : 1);
}

}  // namespace

// Throws for a name iconv cannot open from UTF-16, so a constructed object holds a name Known
// accepted.
PasswordCodePage::PasswordCodePage(std::string name) : name_(std::move(name)), best_fit_(IsWindows1256(name_)) {
  if (!Known(name_)) throw std::invalid_argument("unknown code page: " + name_);
}

// An empty name is refused before iconv is tried. Otherwise a trial conversion is opened and
// closed again at once.
bool PasswordCodePage::Known(const std::string& name) { return !name.empty() && Conversion(name, kUtf16).valid(); }

// Opens a fresh conversion on each call, so no state carries over between calls. For windows-1256,
// the text first goes through BestFitWindows1256. Any unconverted input gives nullopt rather than
// partial bytes.
std::optional<std::string> PasswordCodePage::Encode(std::u16string_view text) const {
  const Conversion to_code_page(name_, kUtf16);
  const std::u16string fitted = best_fit_ ? BestFitWindows1256(text) : std::u16string(text);
  const std::string_view in = BytesOf(fitted);
  std::size_t consumed = 0;
  std::string bytes = to_code_page.Run(in, consumed);
  if (consumed != in.size()) return std::nullopt;
  return bytes;
}

// Never fails. Each byte iconv refuses is kept as the code unit of the same value, for example
// byte 0x81 becomes U+0081, and conversion resumes after it.
std::u16string PasswordCodePage::Decode(std::string_view bytes) const {
  const Conversion from_code_page(kUtf16, name_);
  std::u16string text;
  while (!bytes.empty()) {
    std::size_t consumed = 0;
    const std::string out = from_code_page.Run(bytes, consumed);
    text.append(reinterpret_cast<const char16_t*>(out.data()), out.size() / sizeof(char16_t));
    bytes.remove_prefix(consumed);
    // Stops once everything has converted, so no extra code unit is appended.
    if (bytes.empty()) break;
    text += static_cast<char16_t>(static_cast<std::uint8_t>(bytes.front()));
    bytes.remove_prefix(1);
  }
  return text;
}

// Tries Encode one character at a time and keeps surrogate pairs whole, so the message names the
// first character that is refused.
TextPair PasswordCodePage::Refusal(std::u16string_view text) const {
  std::u16string refused;
  for (std::u16string_view rest = text; !rest.empty();) {
    const std::u16string_view character = FirstCharacter(rest);
    if (!Encode(character)) {
      refused = character;
      break;
    }
    rest.remove_prefix(character.size());
  }
  // Persian digits get a message of their own that asks for the digits 0 to 9 instead.
  if (IsPersianDigit(refused))
    return {u"گذرواژه نمي تواند رقم فارسي «" + refused + u"» را داشته باشد؛ ارقام را به صورت 0 تا 9 وارد كنيد.",
            u"The password cannot hold the Persian digit \"" + refused + u"\": type the digits 0 to 9."};
  // The code page name is widened byte by byte into the message.
  const std::u16string code_page(name_.begin(), name_.end());
  return {u"گذرواژه نمي تواند نويسه «" + refused + u"» را داشته باشد؛ اين نويسه در صفحه كد " + code_page +
              u" نيست.",
          u"The password cannot hold the character \"" + refused + u"\": it is not in the code page " + code_page +
              u"."};
}

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
#include "commands/answer_forms.h"

namespace dedi::service {
namespace {

std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }
std::u16string Number(std::int64_t value) { return Ascii(std::to_string(value)); }

}  // namespace

// Doubles each single quote and wraps the whole in single quotes, so it's becomes 'it''s'.
std::u16string Quoted(std::u16string_view value) {
  std::u16string out = u"'";
  for (char16_t c : value) {
    out += c;
    if (c == u'\'') out += c;
  }
  out += u'\'';
  return out;
}

// Differs from FormB only in having one space, not two, after the opening brace.
std::u16string FormA(unsigned n) { return u"{ ErrNo : " + Number(n) + u" }"; }

std::u16string FormB(unsigned n) { return u"{  ErrNo : " + Number(n) + u" }"; }

std::u16string FormC(unsigned n, std::int64_t value) {
  return u"{  ErrNo : " + Number(n) + u" , Result : " + Number(value) + u" }";
}

std::u16string FormD(unsigned n, std::u16string_view value) {
  return u"{  ErrNo : " + Number(n) + u" , Result : " + Quoted(value) + u" }";
}

// Carries a result with no error number.
std::u16string FormE(std::u16string_view value) { return u"{  Result : " + Quoted(value) + u" }"; }

std::u16string FormF(unsigned n, std::u16string_view name, std::u16string_view version, std::u16string_view serial) {
  return u"{ ErrNo : " + Number(n) + u" , DeviceName : " + Quoted(name) + u" , DeviceVer : " + Quoted(version) +
         u" , DeviceSerial : " + Quoted(serial) + u" }";
}

// The value goes in unquoted, so a single quote inside it is not doubled.
std::u16string FormG(std::u16string_view value) { return u"{  Result : " + std::u16string(value) + u" }"; }

std::u16string FormH() { return u"{ }"; }

// A narrow string with no spaces inside the braces; 4 gives {ErrNo : 4}.
std::string LoginAnswer(unsigned n) { return "{ErrNo : " + std::to_string(n) + "}"; }

}  // namespace dedi::service

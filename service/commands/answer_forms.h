// SPDX-License-Identifier: Apache-2.0
// The brace answers of the device command protocol, forms A to H. n is an
// error number, v a result; quoted values double every single quote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dedi::service {

std::u16string Quoted(std::u16string_view value);

std::u16string FormA(unsigned n);
std::u16string FormB(unsigned n);
std::u16string FormC(unsigned n, std::int64_t value);
std::u16string FormD(unsigned n, std::u16string_view value);
std::u16string FormE(std::u16string_view value);
std::u16string FormF(unsigned n, std::u16string_view name, std::u16string_view version, std::u16string_view serial);
std::u16string FormG(std::u16string_view value);
std::u16string FormH();

// The program login and logout answer: "{ErrNo : n}".
std::string LoginAnswer(unsigned n);

}  // namespace dedi::service

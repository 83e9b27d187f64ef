// SPDX-License-Identifier: Apache-2.0
// Reading the sharing service's brace answers, such as
//   {  ErrNo : 0 , Result : 'ABCD' }
// into an error number and text or integer fields.
//
// Items are cut at every "," outside single quotes; inside a quoted value a
// doubled quote stands for one quote. The service quotes text values this way,
// so a value with "," or "'" is read whole. Answers without a quote inside a
// value read exactly as plain comma-separated items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedi {

// Not empty, "{" first and "}" last.
bool IsWellFormedAnswer(std::u16string_view answer);

// The items of a well-formed answer (without the braces), in order; an
// answer that is not well formed has none.
std::vector<std::u16string> SplitAnswer(std::u16string_view answer);

// The number after "ErrNo : " in the first item: 11 for an answer that is not
// well formed, 4 when the item holds no number.
std::int32_t ReadErrorNumber(std::u16string_view answer);

// The quoted value of the last item labelled `key` (for example
// "Result : "), with doubled quotes undoubled; empty when there is no such
// item or its value is not quoted.
std::u16string ReadTextField(std::u16string_view answer, std::u16string_view key);

// The integer value of the last item labelled `key`; 0 when there is no such
// item or its value is not a number.
std::int32_t ReadIntegerField(std::u16string_view answer, std::u16string_view key);

}  // namespace dedi

// SPDX-License-Identifier: Apache-2.0
// Reads any service answer with every key the network client asks for and
// checks what must hold for any input.
//
// Input: the answer's bytes as they arrive, one ISO-8859-1 character each.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dedi/shell_answers.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

constexpr std::u16string_view kKeys[] = {u"Result : ", u"DeviceName : ", u"DeviceVer : ", u"DeviceSerial : ",
                                         u"ErrNo : "};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string answer;
  for (std::size_t i = 0; i < size; ++i) answer += static_cast<char16_t>(data[i]);

  const std::vector<std::u16string> items = dedi::SplitAnswer(answer);
  const std::int32_t error = dedi::ReadErrorNumber(answer);
  if (!dedi::IsWellFormedAnswer(answer)) {
    Require(items.empty(), "an answer that is not well formed has items");
    Require(error == 11, "an answer that is not well formed gives an error other than 11");
  } else {
    // Cutting into items loses and adds nothing.
    std::u16string joined;
    for (std::size_t i = 0; i < items.size(); ++i) joined += (i > 0 ? u"," : u"") + items[i];
    Require(joined == answer.substr(1, answer.size() - 2), "the items do not make up the inner text");
    // Without quotes, items are exactly the comma-separated parts.
    if (answer.find(u'\'') == std::u16string::npos) {
      std::size_t commas = 0;
      for (const char16_t c : answer) commas += c == u',' ? 1 : 0;
      Require(items.size() == commas + 1, "an answer without quotes is not cut at every comma");
    }
  }
  for (const std::u16string_view key : kKeys) {
    const std::u16string text = dedi::ReadTextField(answer, key);
    Require(text.size() <= answer.size(), "a text field is longer than the answer");
    if (!dedi::IsWellFormedAnswer(answer)) {
      Require(text.empty() && dedi::ReadIntegerField(answer, key) == 0, "a field read from no answer");
    } else {
      dedi::ReadIntegerField(answer, key);
    }
  }
  return 0;
}

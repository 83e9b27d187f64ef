// SPDX-License-Identifier: Apache-2.0
// Every text the tool shows exists in Farsi and English; the language is
// fixed at start-up and one routine picks the text.
#pragma once

#include <string>
#include <string_view>

namespace keywright {

struct TextPair {
  std::u16string fa;
  std::u16string en;

  friend bool operator==(const TextPair&, const TextPair&) = default;
};

inline const std::u16string& PickLang(bool farsi, const TextPair& pair) { return farsi ? pair.fa : pair.en; }

// A fixed text followed by an error's texts; after a colon they stand one blank apart.
inline TextPair WithErrorText(const TextPair& prefix, std::u16string_view fa_error, std::u16string_view en_error) {
  const auto joined = [](const std::u16string& text, std::u16string_view error) {
    return text + (text.ends_with(u':') ? u" " : u"") + std::u16string(error);
  };
  return {joined(prefix.fa, fa_error), joined(prefix.en, en_error)};
}

// The four kinds of message box.
enum class MessageKind {
  Error,        // error icon, OK
  Warning,      // warning icon, OK
  Information,  // information icon, OK
  Question,     // question icon, Yes and No
};

}  // namespace keywright

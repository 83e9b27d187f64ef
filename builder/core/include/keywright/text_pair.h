// SPDX-License-Identifier: Apache-2.0
// Every text the tool shows exists in Farsi and English; the language is
// fixed at start-up and one routine picks the text.
#pragma once

#include <string>

namespace keywright {

struct TextPair {
  std::u16string fa;
  std::u16string en;

  friend bool operator==(const TextPair&, const TextPair&) = default;
};

inline const std::u16string& PickLang(bool farsi, const TextPair& pair) { return farsi ? pair.fa : pair.en; }

// The four kinds of message box.
enum class MessageKind {
  Error,        // error icon, OK
  Warning,      // warning icon, OK
  Information,  // information icon, OK
  Question,     // question icon, Yes and No
};

}  // namespace keywright

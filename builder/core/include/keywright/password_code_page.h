// SPDX-License-Identifier: Apache-2.0
// The code page in which the tool turns a typed password into the bytes a
// key receives: windows-1256 in the Farsi edition and windows-1252 in the
// English one, the ANSI code pages of the systems each edition is made
// for; a setting may name another. In windows-1256 the characters Windows'
// best fit lists (the Farsi yeh, Arabic-Indic digits, Arabic presentation
// forms, fullwidth ASCII) become the code page's, as the Windows tool stored
// them; any other character the code page cannot hold is refused, never
// replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "keywright/text_pair.h"

namespace keywright {

class PasswordCodePage {
 public:
  // Throws std::invalid_argument for a code page the platform does not know.
  explicit PasswordCodePage(std::string name);

  static std::string DefaultFor(bool farsi) { return farsi ? "windows-1256" : "windows-1252"; }
  static bool Known(const std::string& name);

  const std::string& Name() const { return name_; }

  // The bytes of the text; nullopt when a character has no byte in the code page.
  std::optional<std::string> Encode(std::u16string_view text) const;
  // Bytes back to text; a byte the code page leaves undefined stands for itself.
  std::u16string Decode(std::string_view bytes) const;

  // The message refusing `text`, naming its first character the code page
  // cannot hold; for a Persian digit it asks for the digits 0 to 9.
  TextPair Refusal(std::u16string_view text) const;

 private:
  std::string name_;
  bool best_fit_;  // windows-1256: Windows' best fit applies
};

}  // namespace keywright

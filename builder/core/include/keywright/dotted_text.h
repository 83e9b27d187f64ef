// How the pages turn what is typed into the record's dotted texts and back.
#pragma once

#include <string>
#include <string_view>

namespace keywright {

// A typed password as sixteen dotted byte values (ANSI bytes, padded with 0).
std::u16string PasswordToDotted(std::u16string_view typed);

// Sixteen dotted values back to the text a password box shows; the zero
// padding ends the text.
std::u16string DottedToPassword(std::u16string_view dotted);

// The text of a masked box with every blank removed ("0  .0  .0  .0  " gives "0.0.0.0").
std::u16string WithoutBlanks(std::u16string_view masked);

}  // namespace keywright

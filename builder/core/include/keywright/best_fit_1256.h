// SPDX-License-Identifier: Apache-2.0
// Windows' best fit into windows-1256, for passwords: the characters a
// Persian keyboard types, or pasted Arabic text brings, that the code page
// lacks but Windows' conversion with best fit stored as one of its own.
// The Farsi edition stores the bytes the Windows tool stored.
#pragma once

#include <string>
#include <string_view>

namespace keywright {

// The text with every character the best fit lists replaced by the code
// page's character; every other character is left as it is.
std::u16string BestFitWindows1256(std::u16string_view text);

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
#include "http/html_escape.h"

#include <cstdint>

namespace dedi::service {
namespace {

void AppendEscaped(std::string& out, std::uint32_t code) {
  switch (code) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&#39;"; return;
    default: break;
  }
  // Markup characters were handled above, so the rest of printable ASCII passes unchanged.
  if (code >= 0x20 && code < 0x7F) {
    out += static_cast<char>(code);
  } else if (code == '\t' || code == '\n' || code == '\r') {
    out += static_cast<char>(code);
  } else if (code < 0x20 || code == 0x7F) {
    out += "&#xFFFD;";  // control characters have no place in a page
  } else {
    // Everything above 0x7F, including 0xFFFD from a lone surrogate, becomes a decimal reference:
    // U+00E9 gives &#233;.
    out += "&#" + std::to_string(code) + ";";
  }
}

}  // namespace

std::string EscapeHtml(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = text[i];
    const bool high = code >= 0xD800 && code <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A valid pair combines into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;  // a lone surrogate
    }
    AppendEscaped(out, code);
  }
  return out;
}

std::string EscapeHtml(std::string_view ascii_text) {
  std::string out;
  out.reserve(ascii_text.size());
  // Each byte is taken as its own code, so a byte above 0x7F becomes a reference to that code
  // point, e.g. 0xE9 gives &#233;.
  for (char c : ascii_text) AppendEscaped(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace dedi::service

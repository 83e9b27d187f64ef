// SPDX-License-Identifier: Apache-2.0
#include "http/url_form.h"

namespace dedi::service {
namespace {

// Gives the value of one hexadecimal digit in either letter case; -1 marks any other character, so
// callers test for >= 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a=1&b=2": pairs split at their first '='; empty pairs and pairs without a
// name are skipped.
void AppendParameters(std::string_view text, WebRequest& request) {
  while (!text.empty()) {
    const std::size_t end = text.find('&');
    const std::string_view pair = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    if (name.empty()) continue;
    // A pair without '=' gets an empty value: "flag" appends ("flag", "").
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    // Name and value are decoded only after splitting, so an encoded "%3D" or "%26" stays inside
    // them instead of splitting the pair.
    request.params.emplace_back(PercentDecode(name, true), PercentDecode(value, true));
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered (ASCII A-Z), so the prefix must be given in lower case;
    // "Application/X-WWW-Form-Urlencoded; charset=UTF-8" matches.
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plus_is_blank) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must exist and be hexadecimal: "%4" at the end or "%zz" is copied unchanged. A
    // decoded byte may be any value from 0 to 255, including NUL.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plus_is_blank) {
      decoded += ' ';
    } else {
      decoded += c;
    }
  }
  return decoded;
}

void ReadTarget(std::string_view target, WebRequest& request) {
  const std::size_t question = target.find('?');
  // Only the part before the first '?' is the path, with '+' kept literal; the rest is appended
  // after any parameters already present.
  request.path = PercentDecode(target.substr(0, question), false);
  if (question != std::string_view::npos) AppendParameters(target.substr(question + 1), request);
}

void ReadFormBody(std::string_view content_type, std::string_view body, WebRequest& request) {
  if (StartsWithNoCase(content_type, "application/x-www-form-urlencoded")) AppendParameters(body, request);
}

}  // namespace dedi::service

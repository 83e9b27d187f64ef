// SPDX-License-Identifier: Apache-2.0
#include "cookie_jar.h"

namespace dedi {
namespace {

// Only spaces and tabs are stripped from both ends; other whitespace is kept.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

void CookieJar::Store(const std::string& host, std::string_view set_cookie) {
  // Only the pair before the first ';' counts, so "SID = ab12 ; Path=/" stores name "SID" and
  // value "ab12". A later cookie with the same name on the same host replaces the earlier value.
  const std::string_view pair = set_cookie.substr(0, set_cookie.find(';'));
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view name = TrimBlanks(pair.substr(0, equals));
  if (name.empty()) return;
  cookies_[host][std::string(name)] = std::string(TrimBlanks(pair.substr(equals + 1)));
}

std::string CookieJar::HeaderFor(const std::string& host) const {
  std::string header;
  const auto found = cookies_.find(host);
  if (found == cookies_.end()) return header;
  // The std::map yields names in sorted order, joined by "; ", so {b=2, a=1} gives "a=1; b=2".
  for (const auto& [name, value] : found->second) {
    if (!header.empty()) header += "; ";
    header += name + "=" + value;
  }
  return header;
}

}  // namespace dedi

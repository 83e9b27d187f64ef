// SPDX-License-Identifier: Apache-2.0
#include "program/browser_policy.h"

#include "http/request_text.h"
#include "pages/page_policy.h"

namespace dedi::service {

void ApplyBrowserPolicy(const std::string& path, WebAnswer& answer) {
  const std::string lower = LowerAscii(path);
  // Matched in lower case, so "/CMD/" gets this policy too; a command's answer gets no cache
  // header.
  if (lower.starts_with("/cmd/")) {
    answer.headers.emplace_back("Content-Security-Policy", "default-src 'none'; sandbox");
    return;
  }
  answer.headers.emplace_back("Content-Security-Policy", PageContentSecurityPolicy());
  // Only these three exact paths, in any letter case, are marked no-store.
  if (lower == "/status" || lower == "/users" || lower == "/cfg") answer.headers.emplace_back("Cache-Control", "no-store");
}

}  // namespace dedi::service

// SPDX-License-Identifier: Apache-2.0
#include "http/web_types.h"

namespace dedi::service {

// Both lookups scan the list in order, so a repeated name yields its first value.
bool WebRequest::HasParam(const std::string& name) const {
  for (const auto& [key, value] : params)
    if (key == name) return true;
  return false;
}

std::string WebRequest::Param(const std::string& name) const {
  for (const auto& [key, value] : params)
    if (key == name) return value;
  return {};
}

// Status 302 with an empty body; the content type keeps its Latin-1 HTML default.
WebAnswer WebAnswer::Redirect(std::string location) {
  WebAnswer answer;
  answer.status = 302;
  answer.location = std::move(location);
  return answer;
}

// Status 200 and the Latin-1 content type come from the member defaults.
WebAnswer WebAnswer::Html(std::string body) {
  WebAnswer answer;
  answer.body = std::move(body);
  return answer;
}

}  // namespace dedi::service

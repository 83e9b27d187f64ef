// SPDX-License-Identifier: Apache-2.0
// The fields of a request that a client writes as it likes, each read as
// the service reads it: the target (path and query), a form body with its
// content type, Host against AllowedHosts, Origin and Referer, the Cookie
// header. The input holds them one a line, in that order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/allowed_hosts.h"
#include "http/url_form.h"
#include "http/web_types.h"
#include "login/form_guard.h"
#include "login/session_store.h"

namespace {

// The next line of `rest` (without its LF), or all of it.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view target = NextLine(rest);
  const std::string_view content_type = NextLine(rest);
  const std::string_view body = NextLine(rest);
  const std::string_view allowed = NextLine(rest);
  dedi::service::WebRequest request;
  request.host = NextLine(rest);
  request.origin = NextLine(rest);
  request.referer = NextLine(rest);
  const std::string cookie(rest);

  // Decoding never makes a text longer.
  if (dedi::service::PercentDecode(target, true).size() > target.size()) __builtin_trap();
  dedi::service::ReadTarget(target, request);
  if (request.path.size() > target.size()) __builtin_trap();
  dedi::service::ReadFormBody(content_type, body, request);
  for (const auto& [name, value] : request.params)
    if (name.size() + value.size() > target.size() + body.size()) __builtin_trap();
  (void)dedi::service::AllowedHosts::FromSetting(std::string(allowed)).Allows(request.host);
  (void)dedi::service::FromThisSite(request);
  const std::string id = dedi::service::SessionIdFromCookieHeader(cookie);
  if (id.size() > cookie.size()) __builtin_trap();
  return 0;
}

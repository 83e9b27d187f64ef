// SPDX-License-Identifier: Apache-2.0
#include "login/form_guard.h"

#include "http/html_escape.h"
#include "login/platform_crypto.h"
#include "login/session_store.h"

namespace dedi::service {
namespace {

// "scheme://host[:port][/...]" -> "host[:port]"; empty when it is not of that form.
std::string AuthorityOf(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return {};
  const auto start = scheme_end + 3;
  return url.substr(start, url.find_first_of("/?#", start) - start);
}

bool SameText(const std::string& a, const std::string& b) {
  const auto bytes = [](const std::string& text) {
    // The strings are viewed as bytes, without copying, for ConstantTimeEquals.
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  return ConstantTimeEquals(bytes(a), bytes(b));
}

bool LowerEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char keeps bytes above 127 valid arguments for std::tolower.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// A browser names the page that sent the form in Origin, or at least in
// Referer; programs may send neither.
bool FromThisSite(const WebRequest& request) {
  // Origin wins when present; Referer counts only without it.
  const std::string& named = !request.origin.empty() ? request.origin : request.referer;
  if (named.empty()) return true;
  return !request.host.empty() && LowerEquals(AuthorityOf(named), request.host);
}

const std::string& FormToken(Session& session) {
  // The token is made once and then kept, so every page of the session embeds the same token and
  // the form of an older page still passes.
  if (session.form_token.empty()) session.form_token = NewSessionId();
  return session.form_token;
}

std::string FormTokenField(Session& session) {
  return "<input type=\"hidden\" name=\"" + std::string(kFormTokenParam) + "\" value=\"" +
         EscapeHtml(std::string_view(FormToken(session))) + "\">";
}

bool IsSameSiteFormPost(const WebRequest& request, const Session& session) {
  // A session with no token yet is refused before comparing, so an empty token parameter never
  // matches an empty session token.
  return request.method == "POST" && !session.form_token.empty() &&
         SameText(request.Param(kFormTokenParam), session.form_token) && FromThisSite(request);
}

WebAnswer ForbiddenAnswer() {
  WebAnswer answer;
  answer.status = 403;
  answer.body = "Refused: this action must be sent by the form of this service's page.";
  return answer;
}

}  // namespace dedi::service

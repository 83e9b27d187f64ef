// SPDX-License-Identifier: Apache-2.0
#include "program/actions.h"

#include "commands/answer_forms.h"
#include "dedi/ConvertorUnit.h"
#include "http/request_text.h"
#include "login/form_guard.h"
#include "login/service_state.h"
#include "platform/config_db.h"
#include "program/user_actions.h"

namespace dedi::service {
namespace {

// The single code a program client gets for any refused login, including a refused remote
// administrator.
constexpr unsigned kLoginFailed = 4;

WebAnswer SaveConfig(const WebRequest& request, const Session& session, ServiceState& state) {
  // Only the session whose user is "admin" may save; others are sent home with err=2 before the
  // same-site check.
  if (session.Value(kUserValue) != u"admin") return WebAnswer::Redirect("/home?err=2");
  if (!IsSameSiteFormPost(request, session)) return ForbiddenAnswer();
  // A missing or unparsable port becomes 0 and so fails the range check, giving err=1.
  const int port = ParsePlatformInteger(DecodeRequestText(request.Param("Portnum"))).value_or(0);
  if (port < 1 || port > 65535) return WebAnswer::Redirect("/cfg?err=1");
  const bool remote_web = request.Param("remoteweb") == "ON";
  try {
    // The port in use needs only the remote-web flag saved (err=0); a new port saves both (err=3);
    // any exception from the database gives err=2.
    if (port == state.running_port) {
      state.Db().SaveRemoteWeb(remote_web);
      return WebAnswer::Redirect("/cfg?err=0");
    }
    state.Db().SaveConfig(port, remote_web);
    return WebAnswer::Redirect("/cfg?err=3");
  } catch (const std::exception&) {
    return WebAnswer::Redirect("/cfg?err=2");
  }
}

}  // namespace

std::optional<LoginKind> LoginActionOf(const WebRequest& request) {
  // The path is compared in lower case and only by its start, so "/ACT" and "/action" count too.
  if (!LowerAscii(request.path).starts_with("/act")) return std::nullopt;
  const std::string action = request.Param("action");
  if (action == "login") return LoginKind::Browser;
  if (action == "login2") return LoginKind::Program;
  return std::nullopt;
}

WebAnswer LoginAnswerFor(LoginKind kind, LoginVerdict verdict) {
  // Program clients get an HTML body with 0 or kLoginFailed; browsers are redirected home with err
  // 0, 4 or 3.
  if (kind == LoginKind::Program) return WebAnswer::Html(LoginAnswer(verdict == LoginVerdict::Accepted ? 0 : kLoginFailed));
  switch (verdict) {
    case LoginVerdict::Accepted: return WebAnswer::Redirect("/home?err=0");
    case LoginVerdict::RemoteAdminRefused: return WebAnswer::Redirect("/home?err=4");
    case LoginVerdict::Refused: break;
  }
  // Refused, and any value outside the enum, end here with err=3.
  return WebAnswer::Redirect("/home?err=3");
}

Routed ActionRoute(const WebRequest& request, Session& session, ServiceState& state) {
  const std::string action = request.Param("action");
  // Both logouts end the session; program clients get the answer of a successful login, browsers a
  // redirect home.
  if (action == "logout2") {
    LogOut(state, session);
    return WebAnswer::Html(LoginAnswer(0));
  }
  if (action == "logout") {
    LogOut(state, session);
    return WebAnswer::Redirect("/home");
  }
  if (action == "savecfg") return SaveConfig(request, session, state);
  if (IsUserAction(action)) return UserAction(request, session, state);
  // An unknown or missing action changes nothing and sends the browser home.
  return WebAnswer::Redirect("/home");
}

}  // namespace dedi::service

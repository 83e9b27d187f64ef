/*
 * Answers each request by its action parameter: browser and program logins, their logouts, and
 * saving the service configuration. Browsers get redirects whose err value reports the outcome,
 * while program clients get the brace answer LoginAnswer builds. A login checks the sent name and
 * password, with the caller's address, through CheckUser against the configuration database, and
 * only then records the user with LogIn. Saving is allowed only to the admin session and writes
 * through the state's database.
 */
#include "actions.h"

#include "answer_forms.h"
#include "config_db.h"
#include "dedi/ConvertorUnit.h"
#include "request_text.h"
#include "service_state.h"
#include "user_check.h"

namespace dedi::service {
namespace {

// Program clients get this one number for every refused verdict, where browsers are told 3 or 4.
constexpr unsigned kLoginFailed = 4;

WebAnswer ProgramLogin(const WebRequest& request, Session& session, ServiceState& state) {
  const std::string usr = request.Param("usr");
  if (CheckUser(state.Db(), usr, request.Param("pwd"), request.remote_addr) != LoginVerdict::Accepted)
    return WebAnswer::Html(LoginAnswer(kLoginFailed));
  // The name is checked as sent but logged in decoded.
  LogIn(state, session, DecodeRequestText(usr), true);
  return WebAnswer::Html(LoginAnswer(0));
}

WebAnswer BrowserLogin(const WebRequest& request, Session& session, ServiceState& state) {
  const std::string usr = request.Param("usr");
  switch (CheckUser(state.Db(), usr, request.Param("pwd"), request.remote_addr)) {
    case LoginVerdict::Refused: return WebAnswer::Redirect("/home?err=3");
    case LoginVerdict::RemoteAdminRefused: return WebAnswer::Redirect("/home?err=4");
    case LoginVerdict::Accepted: break;
  }
  LogIn(state, session, DecodeRequestText(usr), false);
  return WebAnswer::Redirect("/home?err=0");
}

WebAnswer SaveConfig(const WebRequest& request, const Session& session, ServiceState& state) {
  if (session.Value(kUserValue) != u"admin") return WebAnswer::Redirect("/home?err=2");
  // Text that is not an integer becomes 0 and so fails the range check below.
  const int port = ParsePlatformInteger(DecodeRequestText(request.Param("Portnum"))).value_or(0);
  if (port < 1 || port > 65535) return WebAnswer::Redirect("/cfg?err=1");
  const bool remote_web = request.Param("remoteweb") == "ON";
  try {
    // On the running port only the remote-web flag is saved and err=0 is answered; a different
    // port saves both values and answers err=3.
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

WebAnswer ActionRoute(const WebRequest& request, Session& session, ServiceState& state) {
  const std::string action = request.Param("action");
  if (action == "login") return BrowserLogin(request, session, state);
  if (action == "login2") return ProgramLogin(request, session, state);
  if (action == "logout2") {
    LogOut(state, session);
    return WebAnswer::Html(LoginAnswer(0));
  }
  if (action == "logout") {
    LogOut(state, session);
    return WebAnswer::Redirect("/home");
  }
  if (action == "savecfg") return SaveConfig(request, session, state);
  return WebAnswer::Redirect("/home");
}

}  // namespace dedi::service

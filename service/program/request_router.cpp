// SPDX-License-Identifier: Apache-2.0
#include "program/request_router.h"

#include <exception>
#include <optional>
#include <string_view>

#include "commands/command_protocol.h"
#include "dedi/device_registry.h"
#include "http/request_text.h"
#include "login/service_state.h"
#include "pages/file_routes.h"
#include "pages/pages.h"
#include "platform/config_db.h"
#include "program/actions.h"

namespace dedi::service {
namespace {

// Only a present "err" parameter yields a value, so the page builders get nullopt for a request
// without one.
std::optional<std::string> ErrParam(const WebRequest& request) {
  if (!request.HasParam("err")) return std::nullopt;
  return request.Param("err");
}

// Each page body is framed by the header and footer that ServiceHost built during its start.
WebAnswer Page(const ServiceState& state, const std::string& body) {
  return WebAnswer::Html(state.page_header + body + state.page_footer);
}

// Administrator rights here rest only on the session's user value being exactly "admin".
bool IsAdministrator(const Session& session) { return session.Value(kUserValue) == u"admin"; }

// The path is lower-cased first, so "/HOME" and "/home" reach the same handler; exact names are
// tested before prefixes, and any unmatched path is redirected to /home.
Routed Dispatch(const WebRequest& request, Session& session, ServiceState& state) {
  const std::string path = LowerAscii(request.path);
  const std::string_view p = path;
  if (p == "/home") return Page(state, HomeBody(state.Registry(), state, session, ErrParam(request)));
  if (p == "/status" || p == "/users" || p == "/cfg") {
    // One gate for the three administrator pages: anyone else is sent to /home with err=2.
    if (!IsAdministrator(session)) return WebAnswer::Redirect("/home?err=2");
    if (p == "/status") return Page(state, StatusBody(state.Registry(), state, SessionClock::now()));
    if (p == "/users") return Page(state, UsersBody(state.Db().ListUsers(), session, ErrParam(request)));
    return Page(state, ConfigBody(state.Db().ReadConfig(), session, ErrParam(request)));
  }
  if (p == "/tmlp") return Page(state, TemplateBody());
  if (p.starts_with("/act")) return ActionRoute(request, session, state);
  if (p.starts_with("/img/")) return ImageRoute(request, state);
  if (p.starts_with("/sample")) return SampleRoute(request, state);
  if (p.starts_with("/cmd/")) return CommandRoute(request, session, state);
  return WebAnswer::Redirect("/home");
}

}  // namespace

// The exception's message becomes the body of the 500 answer as it is.
WebAnswer ErrorAnswer(const std::exception& error) {
  WebAnswer answer;
  answer.status = 500;
  answer.body = error.what();
  return answer;
}

// Only exceptions thrown while dispatching are caught here; a returned outside_lock part has not
// run yet and is not covered by this try.
Routed Route(const WebRequest& request, Session& session, ServiceState& state) {
  try {
    return Dispatch(request, session, state);
  } catch (const std::exception& error) {
    return ErrorAnswer(error);
  }
}

}  // namespace dedi::service

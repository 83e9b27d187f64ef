/*
 * Lower-cases the request path and picks its handler. Fixed pages get their body wrapped in the
 * state's page header and footer, prefixed paths go to their route handlers, and any other path
 * redirects to /home. Route wraps the dispatch so that any std::exception becomes a plain 500
 * answer.
 */
#include "request_router.h"

#include <exception>
#include <optional>
#include <string_view>

#include "actions.h"
#include "command_protocol.h"
#include "config_db.h"
#include "dedi/device_registry.h"
#include "file_routes.h"
#include "pages.h"
#include "service_state.h"

namespace dedi::service {
namespace {

// Only A to Z are folded; other bytes pass through unchanged, so "/HOME" and "/Home" both match
// "/home".
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// An err parameter that is present but empty is passed on as "", not as nullopt.
std::optional<std::string> ErrParam(const WebRequest& request) {
  if (!request.HasParam("err")) return std::nullopt;
  return request.Param("err");
}

WebAnswer Page(const ServiceState& state, const std::string& body) {
  return WebAnswer::Html(state.page_header + body + state.page_footer);
}

WebAnswer Dispatch(const WebRequest& request, Session& session, ServiceState& state) {
  const std::string path = LowerAscii(request.path);
  const std::string_view p = path;
  if (p == "/home") return Page(state, HomeBody(state.Registry(), state, session, ErrParam(request)));
  if (p == "/status") return Page(state, PlaceholderBody("Status"));
  if (p == "/users") return Page(state, PlaceholderBody("Users"));
  if (p == "/cfg") {
    // Only a session whose user value is exactly "admin" sees the config page; any other session,
    // including one with no user, goes to /home with err=2.
    if (session.Value(kUserValue) != u"admin") return WebAnswer::Redirect("/home?err=2");
    return Page(state, ConfigBody(state.Db().ReadConfig(), ErrParam(request)));
  }
  if (p == "/tmlp") return Page(state, TemplateBody());
  // Prefix tests, so "/act" also matches "/action" or "/actx"; these prefixes do not overlap, so
  // their order does not change the result.
  if (p.starts_with("/act")) return ActionRoute(request, session, state);
  if (p.starts_with("/img/")) return ImageRoute(request, state);
  if (p.starts_with("/sample")) return SampleRoute(request, state);
  if (p.starts_with("/cmd/")) return CommandRoute(request, session, state);
  return WebAnswer::Redirect("/home");
}

}  // namespace

WebAnswer Route(const WebRequest& request, Session& session, ServiceState& state) {
  try {
    return Dispatch(request, session, state);
  } catch (const std::exception& error) {
    WebAnswer answer;
    answer.status = 500;
    answer.body = error.what();
    return answer;
  }
}

}  // namespace dedi::service

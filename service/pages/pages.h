// SPDX-License-Identifier: Apache-2.0
// The administration pages: the frame built at start, the page bodies, and
// the 503 page. Every value written into a page is escaped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "login/session_store.h"
#include "pages/page_parts.h"

namespace dedi {
class TclsHID;
}

namespace dedi::service {

struct Session;
struct ServiceState;
struct ServerConfig;
struct UserRow;

inline constexpr const char* kMakerWebsite = "http://www.tarskmelgor.example/";

// The scripts the pages run, as they stand in them: the configuration
// form's check (the text inside its script element) and the forms'
// onsubmit handlers. Browsers run no other script on the pages.
std::string ConfigFormCheckScript();
inline constexpr const char* kConfigFormOnSubmit = "return FrontPage_Form1_Validator(this)";
inline constexpr const char* kRemoveUserOnSubmit = "return confirm('Remove this user?');";

std::string BuildPageHeader();
std::string BuildPageFooter();

// Texts of the message numbers shown on "/home", "/cfg" and "/users"; nullopt for others.
std::optional<PageMessage> HomeMessage(const std::string& err);
std::optional<PageMessage> ConfigMessage(const std::string& err);
std::optional<PageMessage> UsersMessage(const std::string& err);

// `err` is nullopt when the request has no err parameter.
std::string HomeBody(TclsHID& registry, const ServiceState& state, const Session& session,
                     const std::optional<std::string>& err);
// For the administrator only. Status: the keys with their state, the
// sessions and the newest lines of the session log (reads each key's state,
// then restores the registry's selection and error number).
std::string StatusBody(TclsHID& registry, const ServiceState& state, SessionClock::time_point now);
// The users with forms to add, remove, set a password and the Admin flag.
std::string UsersBody(const std::vector<UserRow>& users, Session& session, const std::optional<std::string>& err);
// The forms carry the session's form token.
std::string ConfigBody(const ServerConfig& config, Session& session, const std::optional<std::string>& err);
std::string TemplateBody();

std::string ErrorPage503(const std::string& server_software, const std::string& local_addr, int port);

}  // namespace dedi::service

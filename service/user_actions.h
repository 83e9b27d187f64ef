// The changes of the users page: add and remove users, set a password, set
// or clear the Admin flag. Only the administrator, and only through the
// page's form; new passwords are hashed outside the request lock.
#pragma once

#include <optional>
#include <string>

#include "page_parts.h"
#include "request_router.h"
#include "web_types.h"

namespace dedi::service {

struct Session;
struct ServiceState;

bool IsUserAction(const std::string& action);
Routed UserAction(const WebRequest& request, Session& session, ServiceState& state);

// Texts of the message numbers shown on "/users"; nullopt for others.
std::optional<PageMessage> UsersMessage(const std::string& err);

}  // namespace dedi::service

// SPDX-License-Identifier: Apache-2.0
// "/act": the logins and logouts of browsers and program clients, the saving
// of the configuration and the changes of the users page.
#pragma once

#include <optional>

#include "http/web_types.h"
#include "program/request_router.h"
#include "program/user_check.h"

namespace dedi::service {

struct Session;
struct ServiceState;

enum class LoginKind { Browser, Program };

// The login a request to "/act" asks for, if it is one. Logins hash a
// password, so the dispatcher runs them itself, outside the request lock.
std::optional<LoginKind> LoginActionOf(const WebRequest& request);
// The answer to a login with this verdict.
WebAnswer LoginAnswerFor(LoginKind kind, LoginVerdict verdict);

// Every other action.
Routed ActionRoute(const WebRequest& request, Session& session, ServiceState& state);

}  // namespace dedi::service

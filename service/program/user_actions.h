// SPDX-License-Identifier: Apache-2.0
// The changes of the users page: add and remove users, set a password, set
// or clear the Admin flag. Only the administrator, and only through the
// page's form; new passwords are hashed outside the request lock.
#pragma once

#include <string>

#include "http/web_types.h"
#include "program/request_router.h"

namespace dedi::service {

struct Session;
struct ServiceState;

bool IsUserAction(const std::string& action);
Routed UserAction(const WebRequest& request, Session& session, ServiceState& state);

}  // namespace dedi::service

// The one table that sends a request to its handler, by its lower-cased path.
#pragma once

#include "web_types.h"

namespace dedi::service {

struct Session;
struct ServiceState;

// Errors that escape a handler become status 500 with their message.
WebAnswer Route(const WebRequest& request, Session& session, ServiceState& state);

}  // namespace dedi::service

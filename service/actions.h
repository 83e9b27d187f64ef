// "/act": the logins and logouts of browsers and program clients, and the
// saving of the configuration.
#pragma once

#include "web_types.h"

namespace dedi::service {

struct Session;
struct ServiceState;

WebAnswer ActionRoute(const WebRequest& request, Session& session, ServiceState& state);

}  // namespace dedi::service

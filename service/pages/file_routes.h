// SPDX-License-Identifier: Apache-2.0
// "/img/" + name and "/sample": files from the install folder.
#pragma once

#include <string>
#include <string_view>

#include "http/web_types.h"

namespace dedi::service {

struct ServiceState;

// A plain file name only: no separator, drive colon, ".." or NUL, and no
// device name of Windows (a request must never open a serial port).
bool IsPlainFileName(std::string_view name);

WebAnswer ImageRoute(const WebRequest& request, ServiceState& state);
WebAnswer SampleRoute(const WebRequest& request, ServiceState& state);
// The 503 page answered for files that cannot be served.
WebAnswer UnavailableAnswer(const WebRequest& request, const ServiceState& state);

}  // namespace dedi::service

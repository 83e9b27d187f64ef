// SPDX-License-Identifier: Apache-2.0
// The device command protocol: "/cmd/" + name + "(" + arguments + ")" run on
// the service's device registry for a logged-in session, answered in the brace
// forms. The login gate and the per-session device binding live here.
#pragma once

#include <string>

#include "http/web_types.h"

namespace dedi::service {

struct Session;
struct ServiceState;

// The answer text and its character set, before encoding for the wire.
struct CommandAnswer {
  int status = 200;
  std::u16string text;
  bool arabic = false;  // get_errdescrfa answers in windows-1256
};

// Runs the command of `path` (decoded, as sent). A field that should be an
// integer and is not raises FieldConversionError.
CommandAnswer RunCommand(const std::u16string& path, Session& session, ServiceState& state,
                         const std::string& remote_addr);

// RunCommand with the answer encoded for the wire, status 500 for bad fields.
WebAnswer CommandRoute(const WebRequest& request, Session& session, ServiceState& state);

// True for a command answered from what the service holds (the error number,
// the shared value, conversions): it never waits on a key, so it may run on
// an I/O thread.
bool IsStateOnlyCommand(const WebRequest& request);

}  // namespace dedi::service

// SPDX-License-Identifier: Apache-2.0
// The network client of this process: one HTTP client, one set of settings,
// one session, one error number and one cached device identity, shared by
// every WSshell object.
#pragma once

// <windows.h> (through winspool.h) renames SetPort to SetPortA; the client's
// member is not the printer function, so the macro goes before the client's
// header is read, wherever <windows.h> came first.
#include <windows.h>
#undef SetPort

#include "dedi/shell_client.h"

namespace dedi::com {

ShellClient& ShellOfProcess();

// Whether a member has used the client: from then on the server stays loaded,
// or unloading between two objects' lives would drop the settings and the
// logged-in session.
bool ShellInUse();

}  // namespace dedi::com

// SPDX-License-Identifier: Apache-2.0
// What makes this DLL the XTarskShell server: its class WSshell and the
// network client that all its objects in the process share.
#include "server_module.h"
#include "shell_object.h"
#include "shell_state.h"

namespace dedi::com {

const ServerIdentity& ThisServer() {
  static const ServerIdentity identity{__uuidof(_WSshell), __uuidof(WSshell),
                                       L"Tarsk HID Dedi network client automation object",
                                       CreateAutomationObject<TWSshell>, ShellInUse};
  return identity;
}

}  // namespace dedi::com

// SPDX-License-Identifier: Apache-2.0
#include "shell_state.h"

#include <atomic>

namespace dedi::com {
namespace {

std::atomic<bool> in_use{false};

}  // namespace

ShellClient& ShellOfProcess() {
  // Never destroyed: closing WinHTTP handles while the loader unloads the DLL
  // is not allowed, and the server stays loaded once the client is used.
  static ShellClient* const shell = new ShellClient();
  in_use = true;
  return *shell;
}

bool ShellInUse() { return in_use; }

}  // namespace dedi::com

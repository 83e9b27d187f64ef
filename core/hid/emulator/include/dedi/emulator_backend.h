// SPDX-License-Identifier: Apache-2.0
// The `emulator` HID backend: virtual keys served by the emulator daemon.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "dedi/hid.h"

namespace dedi {

// Bounds of every wait on the emulator daemon: a daemon that is gone or stuck
// makes a transfer fail instead of hanging the caller.
struct EmulatorTimeouts {
  std::chrono::milliseconds connect{2000};
  std::chrono::milliseconds reply{5000};
  // How often a lost daemon is looked for again when the registry asks for changes.
  std::chrono::milliseconds reconnect_interval{1000};
};

// Virtual keys of the emulator daemon at `address` (unix:/path or
// tcp:127.0.0.1:PORT). An address that cannot be used gives a controller
// without keys, after a message on stderr.
std::unique_ptr<HidController> make_emulator_controller(std::string_view address, EmulatorTimeouts timeouts = {});

}  // namespace dedi

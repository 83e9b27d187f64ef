// SPDX-License-Identifier: Apache-2.0
// The control commands' side: one JSON request to the running daemon.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "dedi/emulator_connection.h"

namespace dedi::emulator {

// $XDG_RUNTIME_DIR/dedi-emulator.sock, or /tmp/dedi-<uid>/dedi-emulator.sock.
std::string DefaultSocketPath();

// The daemon to control: `option` when given, else DEDI_EMULATOR when it
// names a Unix socket, else the default socket. Throws std::invalid_argument.
EmulatorAddress ControlAddress(const std::string& option);

// Sends the request and returns the daemon's answer ({"ok": ...}). Throws
// std::runtime_error when the daemon cannot be reached or refuses.
nlohmann::json CallDaemon(const EmulatorAddress& address, const nlohmann::json& request);

}  // namespace dedi::emulator

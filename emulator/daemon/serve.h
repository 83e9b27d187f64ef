// SPDX-License-Identifier: Apache-2.0
// `dedi-emulator serve`: host the keys and serve them until SIGINT or SIGTERM.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace dedi::emulator {

struct ServeOptions {
  std::vector<std::string> listen;     // addresses; a Unix socket is always among them
  std::vector<std::string> key_texts;  // --key
  std::vector<std::string> key_files;  // --keys
  bool demo = false;
  bool uhid = false;  // also present the keys to the kernel as HID devices
  std::string state_file;
  std::string ready_file;
  double latency_ms = 0;
  unsigned transfer_timeout_ms = 1000;
  std::size_t max_clients = 64;
};

// The program's exit status.
int RunServe(const ServeOptions& options);

}  // namespace dedi::emulator

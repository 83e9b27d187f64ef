// SPDX-License-Identifier: Apache-2.0
// How the control commands show the daemon's answers to people.
#pragma once

#include <nlohmann/json.hpp>

namespace dedi::emulator {

void PrintKeyList(const nlohmann::json& answer);
// The passwords, the AES key and the secret appear only as set or not set;
// the daemon never sends more.
void PrintKeyState(const nlohmann::json& key, bool with_memory);

}  // namespace dedi::emulator

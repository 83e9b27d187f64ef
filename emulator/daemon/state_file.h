// SPDX-License-Identifier: Apache-2.0
// The daemon's state file: every hosted key's whole state (secrets included,
// as the key itself keeps them) and whether it is plugged in, so that keys
// keep what was written across restarts.
//   {"format": "dedi-emulator-state", "version": 1,
//    "keys": [{"plugged": true, "state": {...key state...}}, ...]}
#pragma once

#include <filesystem>
#include <vector>

#include "dedi/key_firmware.h"
#include "key_table.h"

namespace dedi::emulator {

struct SavedKey {
  KeyState state;
  bool plugged = true;
};

// Throws std::invalid_argument for a file that cannot be read or is malformed.
std::vector<SavedKey> LoadStateFile(const std::filesystem::path& path);

// Writes to a temporary file of mode 0600 beside `path`, flushes it to disk
// and renames it into place, so a crash leaves the old file or the new one.
// Throws std::runtime_error when that fails; the old file is then untouched.
void SaveStateFile(const std::filesystem::path& path, const std::vector<HostedKeyState>& keys);

}  // namespace dedi::emulator

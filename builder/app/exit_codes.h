// SPDX-License-Identifier: Apache-2.0
// What the program's exit status tells a script.
#pragma once

namespace keywright::cli {

inline constexpr int kExitOk = 0;               // every key programmed (or listed)
inline constexpr int kExitKeyFailed = 1;        // at least one key could not be programmed
inline constexpr int kExitUsage = 2;            // wrong command line
inline constexpr int kExitConfigFile = 3;       // the configuration file could not be opened
inline constexpr int kExitNoKey = 4;            // no key to program, or the key access failed

inline constexpr const char* kExitCodesHelp =
    "Exit status: 0 success, 1 a key could not be programmed, 2 wrong command line,\n"
    "3 the configuration file could not be opened, 4 no key found or no key access.";

}  // namespace keywright::cli

// SPDX-License-Identifier: Apache-2.0
// keywright list: the keys plugged in, with serial, version and name.
#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>

#include "program_command.h"

namespace keywright::cli {

CLI::App* AddListCommand(CLI::App& app);
int RunListCommand(const KeyAccessFactory& open_key_access, std::ostream& out, std::ostream& err);

}  // namespace keywright::cli

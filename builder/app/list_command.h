// keywright list: the keys plugged in, with serial, version and name.
#pragma once

#include <CLI/CLI.hpp>

namespace keywright::cli {

CLI::App* AddListCommand(CLI::App& app);
int RunListCommand();

}  // namespace keywright::cli

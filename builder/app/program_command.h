// SPDX-License-Identifier: Apache-2.0
// keywright program: programs keys from a configuration template file.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <memory>

#include "dedi/device_registry.h"

namespace keywright::cli {

struct ProgramOptions {
  std::string file;
  std::string password;
  std::string password_file;
  std::string serial;
  bool all = false;
  bool watch = false;
  int poll_interval_ms = 1200;
  bool farsi = false;
};

// Adds the sub-command; `options` must outlive parsing.
CLI::App* AddProgramCommand(CLI::App& app, ProgramOptions& options);

// Opens the device access core; may throw when the keys cannot be reached.
using KeyAccessFactory = std::function<std::unique_ptr<dedi::TclsHID>()>;

// Runs it, with progress on `out` and failures on `err`; gives the exit status.
int RunProgramCommand(const ProgramOptions& options, const KeyAccessFactory& open_key_access, std::ostream& out,
                      std::ostream& err);

}  // namespace keywright::cli

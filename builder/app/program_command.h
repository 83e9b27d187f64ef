// keywright program: programs keys from a configuration template file.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>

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

// Runs it; gives the exit status.
int RunProgramCommand(const ProgramOptions& options);

}  // namespace keywright::cli

// keywright: the administration tool. Without a display it works from the
// command line; each sub-command is one job for an administrator.
#include <CLI/CLI.hpp>

#include <iostream>

#include "exit_codes.h"
#include "key_access.h"
#include "list_command.h"
#include "program_command.h"

int main(int argc, char** argv) {
  using namespace keywright::cli;

  CLI::App app{"keywright: sets up Tarsk HID Dedi keys from configuration template files", "keywright"};
  app.footer(kExitCodesHelp);
  app.require_subcommand(0, 1);

  ProgramOptions program_options;
  CLI::App* program = AddProgramCommand(app, program_options);
  CLI::App* list = AddListCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }

  if (program->parsed()) return RunProgramCommand(program_options, OpenKeyAccess, std::cout, std::cerr);
  if (list->parsed()) return RunListCommand(OpenKeyAccess, std::cout, std::cerr);

  // Without a sub-command there is nothing to do on the command line.
  std::cerr << "keywright: no command given\n\n" << app.help();
  return kExitUsage;
}

// SPDX-License-Identifier: Apache-2.0
// keywright: the administration tool. Without a sub-command it opens the
// wizard window; each sub-command is one job for an administrator and works
// without a display.
#include <CLI/CLI.hpp>

#include <QString>

#include <iostream>

#include "exit_codes.h"
#include "key_access.h"
#include "keywright/startup_settings.h"
#include "list_command.h"
#include "program_command.h"
#include "run_wizard.h"

int main(int argc, char** argv) {
  using namespace keywright::cli;

  CLI::App app{"keywright: sets up Tarsk HID Dedi keys from configuration template files.\n"
               "Without a sub-command it opens the wizard window.",
               "keywright"};
  app.footer(kExitCodesHelp);
  app.require_subcommand(0, 1);

  std::string language;
  std::string settings_file = keywright::DefaultSettingsFile().toStdString();
  app.add_option("--lang", language, "language of the wizard window: fa (the default) or en; wins over the settings file")
      ->check(CLI::IsMember({"fa", "en"}, CLI::ignore_case));
  app.add_option("--settings", settings_file, "settings file of the wizard window (Language=fa|en, PresetVID=a.b.c.d, PasswordCodePage=windows-1256|windows-1252|...)")
      ->capture_default_str();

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

  QString error;
  const auto settings = keywright::LoadStartupSettings(QString::fromStdString(settings_file),
                                                       QString::fromStdString(language), error);
  if (!settings) {
    std::cerr << "keywright: " << error.toStdString() << '\n';
    return kExitUsage;
  }
  if (!keywright::gui::DisplayAvailable()) {
    std::cerr << "keywright: no display for the wizard window (DISPLAY is not set); the sub-commands work without "
                 "one\n\n"
              << app.help();
    return kExitUsage;
  }
  return keywright::gui::RunWizardWindow(argc, argv, *settings);
}

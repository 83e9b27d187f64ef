// SPDX-License-Identifier: Apache-2.0
// THLwebService: the sharing service and its administration commands.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <string>

#include "dedi/device_registry.h"
#include "dedi/hid.h"
#include "login/password_hash.h"
#include "platform/config_db.h"
#include "platform/secret_file.h"
#include "platform/service_log.h"
#include "platform/service_settings.h"
#include "platform/utf8_path.h"
#include "program/service_control.h"

namespace {

using namespace dedi::service;

// The database is the install folder's file named kDatabaseFileName.
std::filesystem::path DatabasePath(InstallFolder& folder) { return folder.File(kDatabaseFileName); }

// Handed to the run functions as a factory, so the key registry is built only when the service
// runs, never for the administration commands.
std::unique_ptr<dedi::TclsHID> MakeServiceRegistry() {
  dedi::CoreOptions options;
  options.variant = dedi::CoreVariant::Service;
  return std::make_unique<dedi::TclsHID>(dedi::make_default_hid_controller(), options);
}

// A generated password is printed once on standard output; otherwise exactly one line is read, and
// end of input or an empty line is refused.
std::string ReadPassword(bool generate) {
  if (generate) {
    std::string password = GeneratePassword();
    std::cout << "password: " << password << "\n";
    return password;
  }
  std::string password;
  if (!std::getline(std::cin, password) || password.empty())
    throw std::runtime_error("give the password as one line on standard input, or use --generate-password");
  return password;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"THLwebService: shares the USB keys of this computer over HTTP.\n"
               "Settings: " + SettingsLocation() + ", with Path=<install folder>."};
  // Exactly one subcommand is required, so only one of the branches below runs and the shared
  // option variables hold that one's values.
  app.require_subcommand(1);

  auto* run = app.add_subcommand("run", "Run the service in the foreground until stopped (SIGTERM, Ctrl+C)");
  auto* service = app.add_subcommand(
      "service", "What the service manager starts (Windows: only the service control manager; Linux: as run)");

  std::string silent;
  auto* install = app.add_subcommand(
      "INSTALL", "Register the service \"THLwebSvc\" with the service manager (Linux: the systemd unit "
                 "THLwebSvc.service, run as the system user dedi)");
  // Only the word "SILENT" passes the check, and any non-empty value suppresses the message.
  install->add_option("SILENT", silent, "SILENT: print nothing")->check(CLI::IsMember({"SILENT"}));
  auto* uninstall = app.add_subcommand("UNINSTALL", "Stop the service and remove it from the service manager");
  uninstall->add_option("SILENT", silent, "SILENT: print nothing")->check(CLI::IsMember({"SILENT"}));

  bool admin_account = false;
  std::string password_file;
  auto* create_db = app.add_subcommand("create-db", "Create the configuration database (port 8074, remote administration off)");
  auto* admin_flag = create_db->add_flag("--admin-account", admin_account,
                                         "Also create the user \"admin\" with a generated password, printed once");
  create_db->add_option("--password-file", password_file,
                        "Write the user and password to this new file, readable by its owner and the "
                        "administrators only, instead of printing them")
      ->needs(admin_flag);

  std::string user;
  bool admin = false;
  bool generate = false;
  auto* add_user = app.add_subcommand("add-user", "Add a user; the password is read from standard input");
  add_user->add_option("NAME", user, "User name")->required();
  add_user->add_flag("--admin", admin, "Mark the user as administrator (the user \"admin\" always is)");
  add_user->add_flag("--generate-password", generate, "Generate the password and print it");

  auto* set_password = app.add_subcommand("set-password", "Set a user's password, read from standard input");
  set_password->add_option("NAME", user, "User name")->required();
  set_password->add_flag("--generate-password", generate, "Generate the password and print it");

  auto* remove_user = app.add_subcommand("remove-user", "Remove a user (never the last administrator)");
  remove_user->add_option("NAME", user, "User name")->required();

  std::string flag;
  auto* set_admin = app.add_subcommand("set-admin", "Set or clear a user's administrator flag");
  set_admin->add_option("NAME", user, "User name")->required();
  set_admin->add_option("FLAG", flag, "on or off")->required()->check(CLI::IsMember({"on", "off"}));

  // On a parse error or --help, CLI11_PARSE returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);

  // The folder gets the settings reader and the log path used when no other is known.
  InstallFolder folder(ReadServiceSettings, FallbackLogPath());
  try {
    if (*run) return RunInForeground(folder, MakeServiceRegistry);
    if (*service) return RunUnderServiceManager(folder, MakeServiceRegistry);
    if (*install || *uninstall) {
      const std::string message = *install ? InstallService(folder) : UninstallService();
      if (silent.empty()) std::cout << message << "\n";
      return 0;
    }
    const std::filesystem::path db_file = DatabasePath(folder);
    if (*create_db) {
      // Without --admin-account the password is empty, and the account text is then neither
      // printed nor written, since --password-file needs that flag.
      const std::string password = admin_account ? GeneratePassword() : "";
      const std::string account = "user: admin\npassword: " + password + "\n";
      // The file comes first: a database whose password could not be kept is never left.
      const std::filesystem::path secret = PathFromUtf8(password_file);
      if (!password_file.empty()) WriteSecretFile(secret, account);
      try {
        ConfigDb::Create(db_file);
        if (admin_account) ConfigDb::Open(db_file).AddUser("admin", password, true);
      } catch (...) {
        std::error_code ignored;
        if (!password_file.empty()) std::filesystem::remove(secret, ignored);
        throw;
      }
      std::cout << "created " << Utf8Text(db_file) << "\n";
      // The path is printed as it was given on the command line.
      if (!password_file.empty())
        std::cout << "user: admin; its password is in " << password_file << "\n";
      else if (admin_account)
        std::cout << account;
      return 0;
    }
    // Opening comes after the create-db branch, so every other subcommand works on an existing
    // database.
    ConfigDb db = ConfigDb::Open(db_file);
    // Only the chosen subcommand's line runs, since exactly one was given.
    if (*add_user) db.AddUser(user, ReadPassword(generate), admin);
    if (*set_password) db.SetPassword(user, ReadPassword(generate));
    if (*set_admin) db.SetAdmin(user, flag == "on");
    if (*remove_user) db.RemoveUser(user);
    return 0;
  } catch (const std::exception& error) {
    // Any std::exception ends the program with its message on standard error and status 1.
    std::cerr << "THLwebService: " << error.what() << "\n";
    return 1;
  }
}

// SPDX-License-Identifier: Apache-2.0
// The program itself: its administration commands and INSTALL / UNINSTALL.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "platform/config_db.h"
#include "program/user_check.h"
#include "temp_folder.h"

namespace dedi::service {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The program's exit status, plus everything it wrote to standard output and standard error
// together.
struct Outcome {
  int exit_code;
  std::string output;
};

// Each test gets a fresh temporary folder, and its settings name that folder as the install path,
// so the database and logs land inside it.
class ServiceProgram : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(temp_ / "s.conf", "Path=" + temp_.prefix() + "\n"); }

  // Runs the program with the test's settings; `input` goes to its standard input.
  Outcome Run(const std::string& arguments, const std::string& input = "") {
    // Standard input always comes from a file (empty by default), so a command that reads a
    // password never waits on the terminal.
    WriteFile(temp_ / "stdin", input);
    // The three environment variables point the program at this test's settings, fallback log and
    // unit folder. "2>&1" merges error output into the captured text.
    const std::string command = "THLWEB_SETTINGS=" + (temp_ / "s.conf").string() +
                                " THLWEB_FALLBACK_LOG=" + (temp_ / "fallback.txt").string() +
                                " THLWEB_SYSTEMD_DIR=" + temp_.path().string() + " " + THLWEB_PROGRAM + " " +
                                arguments + " <" + (temp_ / "stdin").string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> buffer{};
    // Reads until fread returns 0, each time appending only the bytes actually read.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // pclose waits for the program to end and returns its wait status; WEXITSTATUS takes the exit
    // code from it.
    return {WEXITSTATUS(status), output};
  }

  TempFolder temp_;
};

TEST_F(ServiceProgram, CreatesTheDatabaseWithAGeneratedAdministratorPassword) {
  const Outcome created = Run("create-db --admin-account");
  ASSERT_EQ(created.exit_code, 0) << created.output;
  // The generated password follows "password: " up to the end of that line; 10 is the length of
  // "password: ".
  const auto at = created.output.find("password: ");
  ASSERT_NE(at, std::string::npos);
  // The substring starts at at + 10, and its length is the newline's position minus at + 10, so
  // the newline itself is left out.
  const std::string password = created.output.substr(at + 10, created.output.find('\n', at) - at - 10);
  // A generated password is exactly 20 characters.
  EXPECT_EQ(password.size(), 20u);
  ConfigDb db = ConfigDb::Open(temp_ / kDatabaseFileName);
  // The password is checked against the database directly rather than through the program, from a
  // loopback address.
  EXPECT_EQ(CheckUser(db, "admin", password, "127.0.0.1"), LoginVerdict::Accepted);
  EXPECT_TRUE(db.FindUsers("admin")[0].Admin);
  // A second run refuses and keeps the database.
  const Outcome again = Run("create-db --admin-account");
  // Exit code 1 is the refusal, and the check after it proves the first administrator's password
  // still works.
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.output.find("already exists"), std::string::npos);
  EXPECT_EQ(CheckUser(db, "admin", password, "127.0.0.1"), LoginVerdict::Accepted);
}

TEST_F(ServiceProgram, TheGeneratedPasswordCanGoToAnOwnerOnlyFileInstead) {
  const auto secret = temp_ / "admin-password";
  const Outcome created = Run("create-db --admin-account --password-file " + secret.string());
  ASSERT_EQ(created.exit_code, 0) << created.output;
  // When a password file is named, the password must not appear in the output; only the file's
  // path does.
  EXPECT_EQ(created.output.find("password:"), std::string::npos) << created.output;
  EXPECT_NE(created.output.find(secret.string()), std::string::npos);
  // Only the owner may read or write the file; no group or other permission bits are set.
  EXPECT_EQ(std::filesystem::status(secret).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string text = ReadFile(secret);
  const auto at = text.find("password: ");
  // rfind with start position 0 can only match at the beginning, so this checks that the file
  // starts with "user: admin\n".
  ASSERT_EQ(text.rfind("user: admin\n", 0), 0u) << text;
  ASSERT_NE(at, std::string::npos);
  const std::string password = text.substr(at + 10, text.find('\n', at) - at - 10);
  {
    ConfigDb db = ConfigDb::Open(temp_ / kDatabaseFileName);
    EXPECT_EQ(CheckUser(db, "admin", password, "127.0.0.1"), LoginVerdict::Accepted);
  }

  // An existing file is never reused, and nothing is created beside it.
  std::filesystem::remove(temp_ / kDatabaseFileName);
  const Outcome taken = Run("create-db --admin-account --password-file " + secret.string());
  EXPECT_EQ(taken.exit_code, 1);
  EXPECT_EQ(ReadFile(secret), text);
  // No database is created either, so the refusal comes before any database work.
  EXPECT_FALSE(std::filesystem::exists(temp_ / kDatabaseFileName));
  // A database that cannot be created leaves no password file behind.
  ASSERT_EQ(Run("create-db").exit_code, 0);
  const auto second = temp_ / "second-password";
  EXPECT_EQ(Run("create-db --admin-account --password-file " + second.string()).exit_code, 1);
  // The refused run must not leave the password file behind.
  EXPECT_FALSE(std::filesystem::exists(second));
  // --password-file alone, without --admin-account, is refused.
  EXPECT_NE(Run("create-db --password-file " + second.string()).exit_code, 0);  // needs --admin-account
}

TEST_F(ServiceProgram, UsersArePasswordsFromStandardInput) {
  ASSERT_EQ(Run("create-db").exit_code, 0);
  // The password is read from standard input up to the newline and may contain blanks.
  EXPECT_EQ(Run("add-user bob", "pw one\n").exit_code, 0);
  EXPECT_EQ(Run("add-user bob", "again\n").exit_code, 1);
  // Empty input gives no password, and that is refused.
  EXPECT_EQ(Run("add-user carol", "").exit_code, 1);  // no password given
  // User names match regardless of case: "BOB" finds the user added as "bob".
  EXPECT_EQ(Run("set-password BOB", "pw two\n").exit_code, 0);
  EXPECT_EQ(Run("set-admin bob on").exit_code, 0);
  // set-admin accepts only the words it knows, such as "on"; "maybe" is refused.
  EXPECT_NE(Run("set-admin bob maybe").exit_code, 0);
  ConfigDb db = ConfigDb::Open(temp_ / kDatabaseFileName);
  EXPECT_EQ(CheckUser(db, "bob", "pw two", "127.0.0.1"), LoginVerdict::Accepted);
  EXPECT_TRUE(db.FindUsers("bob")[0].Admin);
  // A user that does not exist gives exit code 1.
  EXPECT_EQ(Run("set-password nobody", "x\n").exit_code, 1);
}

TEST_F(ServiceProgram, InstallWritesTheDeliveredUnitAndUninstallRemovesIt) {
  const Outcome installed = Run("INSTALL");
  ASSERT_EQ(installed.exit_code, 0) << installed.output;
  EXPECT_NE(installed.output.find("Service installed successfully"), std::string::npos);
  // The expected unit is the delivered file with its program path and install folder replaced by
  // this build's program and the test folder. 22 and 28 are the lengths of the two replaced texts.
  std::string delivered = ReadFile(std::string(THLWEB_SOURCE_DIR) + "/packaging/THLwebSvc.service");
  // canonical gives an absolute path with no symbolic links; the expected unit must carry the
  // program in exactly that form.
  const std::string program = std::filesystem::canonical(THLWEB_PROGRAM).string();
  delivered.replace(delivered.find("/usr/bin/THLwebService"), 22, program);
  delivered.replace(delivered.find("/var/lib/dedi/THLwebService/"), 28, temp_.prefix());
  const std::string unit = ReadFile(temp_ / "THLwebSvc.service");
  EXPECT_EQ(unit, delivered);
  // The user declaration must be copied unchanged from the delivered file.
  EXPECT_EQ(ReadFile(temp_ / "dedi.conf"),
            ReadFile(std::string(THLWEB_SOURCE_DIR) + "/packaging/dedi-sysusers.conf"));
  // SILENT suppresses all output while still removing both files.
  EXPECT_EQ(Run("UNINSTALL SILENT").output, "");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "THLwebSvc.service"));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "dedi.conf"));
  // Uninstalling when nothing is installed fails with exit code 1.
  EXPECT_EQ(Run("UNINSTALL").exit_code, 1);
  EXPECT_EQ(Run("INSTALL SILENT").output, "");
  // Any word after INSTALL other than SILENT is refused.
  EXPECT_NE(Run("INSTALL LOUD").exit_code, 0);
  // Without an install folder there is nowhere the confined service could write.
  WriteFile(temp_ / "s.conf", "Listen=127.0.0.1\n");
  const Outcome nowhere = Run("INSTALL");
  EXPECT_EQ(nowhere.exit_code, 1);
  EXPECT_NE(nowhere.output.find("names no install folder"), std::string::npos);
}

TEST_F(ServiceProgram, TheUnitRunsConfinedAsTheServiceUser) {
  ASSERT_EQ(Run("INSTALL SILENT").exit_code, 0);
  const std::string unit = ReadFile(temp_ / "THLwebSvc.service");
  // Each line must appear whole, between two newlines, so a longer value sharing the prefix does
  // not count. "CapabilityBoundingSet=" and "AmbientCapabilities=" with nothing after them grant
  // no capabilities.
  for (const std::string& line : std::vector<std::string>
       {"User=dedi", "Group=dedi", "ProtectSystem=strict", "ReadWritePaths=" + temp_.prefix(), "DevicePolicy=closed",
        "DeviceAllow=char-hidraw rw", "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK",
        "CapabilityBoundingSet=", "AmbientCapabilities=", "NoNewPrivileges=yes", "PrivateTmp=yes",
        "ProtectHome=yes", "SystemCallFilter=@system-service", "MemoryDenyWriteExecute=yes"})
    EXPECT_NE(unit.find("\n" + line + "\n"), std::string::npos) << line;
  EXPECT_EQ(unit.find("PrivateDevices=yes"), std::string::npos);  // it would hide the keys
  // The sysusers file must declare the service user with a "u" line.
  EXPECT_NE(ReadFile(temp_ / "dedi.conf").find("\nu dedi - "), std::string::npos);

  // systemd's own rating of the confinement, where the tool is at hand: at most 2 of 10.
  if (std::system("command -v systemd-analyze >/dev/null") != 0) GTEST_SKIP() << "no systemd-analyze";
  // --offline=true rates the unit file on its own, and a threshold of 20 is the "2 of 10" above,
  // counted in tenths. A higher exposure makes the tool return nonzero.
  const std::string check = "systemd-analyze security --offline=true --threshold=20 " +
                            (temp_ / "THLwebSvc.service").string() + " >" + (temp_ / "rating").string() + " 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << ReadFile(temp_ / "rating");
}

TEST_F(ServiceProgram, RemovingUsersKeepsTheLastAdministrator) {
  ASSERT_EQ(Run("create-db").exit_code, 0);
  // The name alone makes this user the administrator, even without the flag.
  EXPECT_EQ(Run("add-user admin", "pw\n").exit_code, 0);  // without --admin: still the administrator
  EXPECT_EQ(Run("add-user bob", "pw\n").exit_code, 0);
  // The upper-case name still finds the user, and the removal is refused because that user is the
  // only administrator.
  const Outcome last = Run("remove-user ADMIN");
  EXPECT_EQ(last.exit_code, 1);
  EXPECT_NE(last.output.find("last administrator"), std::string::npos);
  // Taking the flag away from the last administrator is refused just like removing them.
  EXPECT_EQ(Run("set-admin admin off").exit_code, 1);
  EXPECT_EQ(Run("remove-user bob").exit_code, 0);
  // A second removal of the same user finds nobody and gives 1.
  EXPECT_EQ(Run("remove-user bob").exit_code, 1);
  ConfigDb db = ConfigDb::Open(temp_ / kDatabaseFileName);
  EXPECT_TRUE(db.FindUsers("admin")[0].Admin);
  EXPECT_TRUE(db.FindUsers("bob").empty());
}

TEST_F(ServiceProgram, HelpNamesTheCommands) {
  const Outcome help = Run("--help");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word :
       {"run", "INSTALL", "UNINSTALL", "create-db", "add-user", "set-password", "set-admin", "remove-user"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace dedi::service

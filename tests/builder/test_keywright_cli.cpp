// SPDX-License-Identifier: Apache-2.0
// The command line's own logic over virtual keys: which keys a command
// programs, what it prints, and its exit status. (The program itself needs
// the emulator daemon to reach virtual keys.)
#include <gtest/gtest.h>

#include <sstream>

#include "config_files.h"
#include "exit_codes.h"
#include "list_command.h"
#include "program_command.h"
#include "programming_fixture.h"

namespace keywright {
namespace {

using dedi::CoreVariant;
using dedi::testing::KeySpec;

// Tests the command line's program and list commands against virtual keys without starting a
// process. SetUp saves the same record twice, as box.TLC with supervisor and operator passwords
// and as box.xml with empty ones. Run parses arguments the way main does and runs the chosen
// command, passing a factory that opens a Tool core on the shared virtual bus. The command's
// output and errors go to out_ and err_, and its exit status is returned. Tests check which keys
// end up programmed, the progress and summary text, and the exit status for each failure.
class CliTest : public testing::ProgrammingTest {
 protected:
  void SetUp() override {
    ProgrammingTest::SetUp();
    WorkingConfig config(scratch_error_);
    config.Record() = FileConfiguration();
    ASSERT_TRUE(config.SaveConfigFile(folder_.Path("box.TLC"), u"supervisor", u"operator"));
    ASSERT_TRUE(config.SaveConfigFile(folder_.Path("box.xml"), u"", u""));
  }

  KeySpec KeyOf(const char16_t* serial) {
    KeySpec desc;
    desc.serial = serial;
    return desc;
  }

  // Parses the arguments after "keywright" as main does and runs the command.
  int Run(std::vector<std::string> args) {
    CLI::App app{"keywright"};
    cli::ProgramOptions options;
    CLI::App* program = cli::AddProgramCommand(app, options);
    cli::AddListCommand(app);
    // CLI11's parse overload for a vector of strings takes the arguments in reverse order, last
    // one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
      app.parse(reversed);
    } catch (const CLI::ParseError&) {
      return cli::kExitUsage;
    }
    // Cleared on every run so a test sees only the output of the command it just ran.
    out_.str("");
    err_.str("");
    // Each call builds a fresh core on the same bus_, so the command opens keys itself and sees
    // whatever is plugged at that moment.
    const cli::KeyAccessFactory open = [this] {
      return std::make_unique<dedi::TclsHID>(std::make_unique<dedi::InProcessHidController>(bus_),
                                             Options(CoreVariant::Tool));
    };
    // Runs the program command only when its subcommand was given; anything else that parsed runs
    // list.
    if (program->parsed()) return cli::RunProgramCommand(options, open, out_, err_);
    return cli::RunListCommand(open, out_, err_);
  }

  std::string File(const char* name) { return folder_.Path(name).toStdString(); }

  testing::TempFolder folder_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliTest, ProgramsTheOneKeyWithProgressAndSummary) {
  auto key = Plug(KeyOf(u"0000000A"));
  // Serial 0000000A is printed as 0.0.0.10. With the operator password the run reports operator
  // rights, and each of the seven levels prints a progress line.
  EXPECT_EQ(Run({"program", "--file", File("box.TLC"), "--password", "operator"}), cli::kExitOk);
  const std::string out = out_.str();
  EXPECT_NE(out.find("with operator rights"), std::string::npos) << out;
  EXPECT_NE(out.find("[0.0.0.10] Level 1 of 7: Setting admin password ..."), std::string::npos) << out;
  EXPECT_NE(out.find("[0.0.0.10] Level 5 of 7: Writing Data Section ..."), std::string::npos) << out;
  EXPECT_NE(out.find("[0.0.0.10] Writing device finished."), std::string::npos) << out;
  EXPECT_NE(out.find("Summary: 1 key(s) programmed, 0 failed"), std::string::npos) << out;
  EXPECT_EQ(err_.str(), "");
  ExpectProgrammed(*key, false);

  // The same key again: the file does not log in with the password it wrote.
  EXPECT_EQ(Run({"program", "-f", File("box.TLC"), "-p", "supervisor"}), cli::kExitKeyFailed);
  EXPECT_NE(out_.str().find("FAILED: Error in setting Administrator Password: \n    Invalid VID or Password"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("Summary: 0 key(s) programmed, 1 failed"), std::string::npos);
}

TEST_F(CliTest, SeveralKeysNeedAChoice) {
  // Two keys: without --serial or --all the command refuses with the usage status, and says how
  // many keys it found.
  Plug(KeyOf(u"0000000A"));
  auto b = Plug(KeyOf(u"0000000B"));
  EXPECT_EQ(Run({"program", "--file", File("box.xml")}), cli::kExitUsage);
  EXPECT_NE(err_.str().find("2 keys are plugged in"), std::string::npos) << err_.str();

  EXPECT_EQ(Run({"program", "--file", File("box.xml"), "--serial", "0000000B"}), cli::kExitOk);
  ExpectProgrammed(*b, false);
  // Key A's dotted serial never appears, so the other key was not touched.
  EXPECT_EQ(out_.str().find("0.0.0.10"), std::string::npos) << "only the chosen key";

  // With --all, A is programmed, while B, already programmed, fails to log in as in the test
  // above, giving one success, one failure and the key-failed status.
  EXPECT_EQ(Run({"program", "--file", File("box.xml"), "--all"}), cli::kExitKeyFailed);
  EXPECT_NE(out_.str().find("Summary: 1 key(s) programmed, 1 failed"), std::string::npos) << out_.str();
}

TEST_F(CliTest, ClearFailuresAndTheirExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  ASSERT_TRUE(folder_.Write("notes.txt", "x"));
  // In the last three cases the expected message is empty, and find("") always matches, so only
  // the status is checked.
  const Case cases[] = {
      {{"program", "--file", File("box.TLC"), "--password", "wrong"}, cli::kExitConfigFile,
       "neither its supervisor nor its operator password"},
      {{"program", "--file", File("notes.txt")}, cli::kExitConfigFile, "not a configuration template"},
      {{"program", "--file", File("box.xml")}, cli::kExitNoKey, "no key is plugged in"},
      {{"program", "--file", File("missing.tlc")}, cli::kExitUsage, ""},
      {{"program", "--file", File("box.xml"), "--serial", "1", "--all"}, cli::kExitUsage, ""},
      {{"program", "--file", File("box.TLC"), "-p", "a", "--password-file", File("box.xml")}, cli::kExitUsage, ""},
  };
  for (const auto& c : cases) {
    // args[2] is the file path, which names the failing case.
    EXPECT_EQ(Run(c.args), c.status) << c.args[2];
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
}

TEST_F(CliTest, PasswordFromAFileAndFarsiMessages) {
  Plug(KeyOf(u"0000000A"));
  // The trailing newline in the password file must not become part of the password, or the
  // supervisor password would be refused.
  ASSERT_TRUE(folder_.Write("password.txt", "supervisor\n"));
  EXPECT_EQ(Run({"program", "--file", File("box.TLC"), "--password-file", File("password.txt"), "--farsi"}),
            cli::kExitOk);
  EXPECT_NE(out_.str().find("مرحله 1 از 7: در حال تنظيم گذرواژه ی مديريت"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("with supervisor rights"), std::string::npos);
}

TEST_F(CliTest, ListShowsSerialVersionAndName) {
  EXPECT_EQ(Run({"list"}), cli::kExitOk);
  EXPECT_EQ(out_.str(), "No key is plugged in\n");
  // The product name is what the listing prints after the serial and version.
  Plug({.serial = u"0000000A", .product = u"Tarsk HID Dedi with Data"});
  EXPECT_EQ(Run({"list"}), cli::kExitOk);
  EXPECT_NE(out_.str().find("0.0.0.10  V.9.2DP  Tarsk HID Dedi with Data"), std::string::npos) << out_.str();
}

}  // namespace
}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
// dedi-key --server: the same commands through a sharing service give what
// they give on the service's own computer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dedi/ConvertorUnit.h"
#include "live_service.h"
#include "silent_sockets.h"

namespace dedi {
namespace {

using namespace std::chrono_literals;
using testing::Environment;
using testing::LiveEmulator;
using testing::LiveService;
using testing::ProgramResult;
using testing::TempFolder;

// The vendor code that the commands pass as --vid, in the UTF-16 form StoreAesKey takes.
constexpr std::u16string_view kVid = u"10.20.30.40";
// The one service user; Remote logs in with this name and, by default, this password.
const testing::ServiceUser kUser{"bob", "bob-Pass1"};

class KeyToolServer : public ::testing::Test {
 protected:
  // Order matters: the emulator with its two virtual keys comes first, the AES key is stored
  // before the service starts, and the service gets a ten-minute (600000 ms) session time-out.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>("dedi-key-server-");
    emulator_ = std::make_unique<LiveEmulator>(folder_->path(), std::vector<std::string>{"0A1B2C3D", "5E6F7A8B"});
    testing::StoreAesKey(emulator_->address(), folder_->path(), u"10.27.44.61", kVid,
                         u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16");
    service_ = std::make_unique<LiveService>(folder_->path() / "service", emulator_->address(),
                                             std::vector{kUser}, 600000ms);
  }
  // Torn down in reverse: the service stops before the emulator it uses, and the folder holding
  // both goes last.
  static void TearDownTestSuite() {
    service_.reset();
    emulator_.reset();
    folder_.reset();
  }

  static std::string Server() { return "127.0.0.1:" + std::to_string(service_->port()); }

  // The tool on the keys of this computer (the emulator daemon's).
  static ProgramResult Local(const std::vector<std::string>& arguments, const std::string& input = "") {
    return Tool(arguments, {{"DEDI_EMULATOR", emulator_->address()}}, input);
  }
  // The tool on the service's keys, logged in with DEDI_SERVICE_PWD.
  static ProgramResult Remote(const std::vector<std::string>& arguments,
                              const std::string& password = kUser.password) {
    // The login options go before the command's own words; no DEDI_EMULATOR is given, and
    // ChildEnvironment drops the inherited one, so the tool reaches the keys only through the
    // service.
    std::vector<std::string> with_server = {"--server", Server(), "--user",
                                            kUser.name};
    with_server.insert(with_server.end(), arguments.begin(), arguments.end());
    return Tool(with_server, {{"DEDI_SERVICE_PWD", password}});
  }

  // Arguments and environment are taken by value so the program path and XDG_RUNTIME_DIR can be
  // added; every run shares dedi-key.log, which RunProgram empties first.
  static ProgramResult Tool(std::vector<std::string> arguments, Environment environment, const std::string& input = "") {
    arguments.insert(arguments.begin(), DEDI_KEY_PROGRAM);
    // The device lock is the service's, so the two never talk to a key at once.
    environment.emplace_back("XDG_RUNTIME_DIR", service_->folder().string());
    return testing::RunProgram(arguments, environment, input, folder_->path() / "dedi-key.log");
  }

  // Shared by all tests of the suite, made once in SetUpTestSuite and released in
  // TearDownTestSuite.
  static std::unique_ptr<TempFolder> folder_;
  static std::unique_ptr<LiveEmulator> emulator_;
  static std::unique_ptr<LiveService> service_;
};

std::unique_ptr<TempFolder> KeyToolServer::folder_;
std::unique_ptr<LiveEmulator> KeyToolServer::emulator_;
std::unique_ptr<LiveService> KeyToolServer::service_;

TEST_F(KeyToolServer, EveryCommandGivesWhatItGivesLocally) {
  // Writes come before the reads of the same offsets, and the list ends with commands that should
  // fail, whose exit codes and messages must match as well.
  const std::vector<std::vector<std::string>> commands = {
      {"--serials"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "info"},
      {"-d", "94.111.122.139", "info"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "write", "40", "--text", "over the network: 100%?"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "read", "40", "23"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "write", "70", "--hex", "41 2C 27 42"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "read", "70", "4"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "read", "40", "8", "--hex"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "encrypt", "00112233445566778899AABBCCDDEEFF", "--hex"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "decrypt", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16",
       "--repeat", "3"},
      {"-d", "94.111.122.139", "--vid", "10.20.30.40", "encrypt", "00112233445566778899AABBCCDDEEFF"},
      {"-d", "10.27.44.61", "--vid", "1.1.1.1", "read", "0", "4"},
      {"-d", "10.27.44.61", "--vid", "10.20.30.40", "read", "398", "4"},
      {"-d", "1.2.3.4", "info"},
  };
  for (const auto& command : commands) {
    std::string line;
    // The command's words, shown by SCOPED_TRACE when an expectation fails.
    for (const auto& word : command) line += word + " ";
    SCOPED_TRACE(line);
    // Remote runs before Local, so each write reaches the key twice with the same data and the
    // later reads see the same bytes either way.
    const ProgramResult remote = Remote(command);
    const ProgramResult local = Local(command);
    EXPECT_EQ(remote.exit_code, local.exit_code);
    EXPECT_EQ(remote.output, local.output);
  }
  // The writes above reached the key.
  EXPECT_EQ(Local({"-d", "10.27.44.61", "--vid", "10.20.30.40", "read", "70", "4"}).output, "A,'B\n");
}

TEST_F(KeyToolServer, LoginProblemsAreReportedWithTheirErrorNumber) {
  // A wrong service password is a service error: exit code 1 and the error number in the message.
  const ProgramResult wrong = Remote({"--serials"}, "not-the-password");
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_NE(wrong.output.find("error 4: Function Parameters is INCORRECT"), std::string::npos) << wrong.output;

  // A missing --user and an out-of-range port both end with exit code 2, apart from the service
  // errors that give 1.
  const ProgramResult no_user = Tool({"--server", Server(), "--serials"}, {});
  EXPECT_EQ(no_user.exit_code, 2);
  EXPECT_NE(no_user.output.find("--user"), std::string::npos) << no_user.output;

  const ProgramResult bad_port = Tool({"--server", "127.0.0.1:99999", "--user", "bob", "--serials"}, {});
  EXPECT_EQ(bad_port.exit_code, 2);

  // ClosedPort gives a loopback port nothing listens on, so the connection is refused and the tool
  // reports error 30.
  const ProgramResult nobody = Tool({"--server", "127.0.0.1:" + std::to_string(testing::ClosedPort()), "--user",
                                     "bob", "--serials"},
                                    {{"DEDI_SERVICE_PWD", kUser.password}});
  EXPECT_EQ(nobody.exit_code, 1);
  EXPECT_NE(nobody.output.find("error 30: Web Service is unreachable"), std::string::npos) << nobody.output;
}

TEST_F(KeyToolServer, ThePasswordsComeFromStandardInputServiceFirst) {
  // The remote write stores the text that the read below must return.
  ASSERT_EQ(Remote({"-d", "10.27.44.61", "--vid", "10.20.30.40", "write", "40", "--text", "over"}).exit_code, 0);
  std::vector<std::string> arguments = {"--server", Server(), "--user", "bob",
                                        "--service-pwd-file", "-", "--pwd-file", "-", "-d", "10.27.44.61",
                                        "--vid", "10.20.30.40", "read", "40", "4"};
  // Standard input holds the service password on the first line and the key password on the
  // second, the order in which the two file options given as "-" read it.
  const ProgramResult result = Tool(arguments, {}, kUser.password + "\n0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0\n");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output, "over\n");
}

TEST_F(KeyToolServer, TheServiceHasNoSecretCommands) {
  // set-secret together with --server is refused as a usage error, exit code 2, with a message
  // naming both.
  const ProgramResult result = Remote({"-d", "10.27.44.61", "set-secret"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("set-secret excludes --server"), std::string::npos) << result.output;
}

TEST_F(KeyToolServer, HttpsWorksWithTheServicesAuthority) {
  const auto certificate = testing::MakeCertificate(folder_->path() / "tls-certificate");
  // A second service in its own folder, on the same emulator, serving HTTPS with the new
  // certificate; it is stopped when `tls` goes at the end of the test.
  LiveService tls(folder_->path() / "tls-service", emulator_->address(), std::vector{kUser}, 600000ms,
                  "TLSCertificate=" + (certificate / "cert.pem").string() +
                      "\nTLSKey=" + (certificate / "key.pem").string() + "\n");
  const std::vector<std::string> arguments = {"--server", "https://127.0.0.1:" + std::to_string(tls.port()),
                                              "--user", kUser.name, "--serials"};
  // With DEDI_CA_FILE trusting the self-signed certificate, the tool connects and lists the same
  // serials as the local tool.
  const ProgramResult verified = Tool(arguments, {{"DEDI_SERVICE_PWD", kUser.password},
                                                  {"DEDI_CA_FILE", (certificate / "cert.pem").string()}});
  EXPECT_EQ(verified.exit_code, 0) << verified.output;
  EXPECT_EQ(verified.output, Local({"--serials"}).output);
  // Without DEDI_CA_FILE the certificate is not trusted, so the tool exits with 1 and its output
  // names error 30.
  const ProgramResult unverified = Tool(arguments, {{"DEDI_SERVICE_PWD", kUser.password}});
  EXPECT_EQ(unverified.exit_code, 1);
  EXPECT_NE(unverified.output.find("30"), std::string::npos) << unverified.output;
}

}  // namespace
}  // namespace dedi

// SPDX-License-Identifier: Apache-2.0
// The real daemon in its own process, used by registries of this process and
// controlled by the real control commands: device changes, faults, forced
// states, what `state` shows, saved state, and the program's own errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "../core/scoped_env.h"
#include "dedi/admin_commands.h"
#include "dedi/ConvertorUnit.h"
#include "dedi/emulator_protocol.h"
#include "dedi/key_protocol.h"
#include "emulator_daemon.h"

namespace dedi::test {
namespace {

using std::chrono::milliseconds;

class DaemonTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& arguments) {
    daemon_ = std::make_unique<EmulatorDaemon>(folder_.path(), arguments);
  }
  std::unique_ptr<TclsHID> Core(CoreVariant variant = CoreVariant::Library, EmulatorTimeouts timeouts = {}) {
    return CoreOver(daemon_->unix_address(), folder_.path(), variant, timeouts);
  }
  std::unique_ptr<TclsHID> SelectedCore(const std::u16string& serial) {
    auto core = Core();
    core->SelectDevice(serial);
    EXPECT_EQ(core->LastError(), 0);
    return core;
  }

  TempFolder folder_;
  std::unique_ptr<EmulatorDaemon> daemon_;
};

// One request/answer pair that checks the selected key's serial first.
std::uint8_t Operate(TclsHID& core) {
  core.GetDataByte(kDemoVid, kZeroPassword, 0);
  return core.LastError();
}

milliseconds TimeOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST_F(DaemonTest, EveryCopyOfTheCoreListsTheDemoKeysOverEitherSocket) {
  Start({"--demo"});
  auto library = Core();
  EXPECT_EQ(library->GetDeviceCount(), 3);
  std::vector<std::u16string> listed;
  for (library->GetFirstDevice(); library->LastError() == 0; library->GetNextDevice()) {
    listed.push_back(library->Get_CurrDevSerial() + u" " + library->Get_CurrDevVer() + u" " +
                     library->Get_CurrDevName());
  }
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"10.27.44.61 9.2F Tarsk HID Dedi FULL",
                                                 u"94.111.122.139 9.2DP Tarsk HID Dedi with Data",
                                                 u"17.34.51.68.85.102.119.136 15.1DP Tarsk HID Dedi with Data"}));
  EXPECT_EQ(Core(CoreVariant::Tool)->GetDeviceCount(), 2) << "the tool lists product id 0x8AC8 only";

  // Any program reaches the daemon through DEDI_EMULATOR, here over TCP.
  ScopedEnv env("DEDI_EMULATOR", daemon_->tcp_address().c_str());
  CoreOptions options;
  options.lock_directory = folder_.path().string();
  TclsHID over_tcp(make_default_hid_controller(), options);
  over_tcp.SelectDevice(u"1122334455667788");
  const auto size = over_tcp.GetMemorySizeEx();
  EXPECT_EQ(over_tcp.LastError(), 0);
  EXPECT_EQ(size, std::optional<std::u16string>(u"400 Bytes (Ansi only)"));
}

TEST_F(DaemonTest, KeysPluggedAndUnpluggedShowInTheCountWithoutRestarting) {
  Start({"--key", "0A1B2C3D"});
  auto core = Core();
  EXPECT_EQ(core->GetDeviceCount(), 1);
  daemon_->MustControl({"plug", "01020304", "--product", "Tarsk HID Dedi FULL"});
  EXPECT_EQ(core->GetDeviceCount(), 2);
  daemon_->MustControl({"unplug", "0A1B2C3D"});
  EXPECT_EQ(core->GetDeviceCount(), 1);
  core->GetFirstDevice();
  EXPECT_EQ(core->Get_CurrDevSerial(), u"1.2.3.4");
  EXPECT_EQ(core->Get_CurrDevVer(), u"9.2F");
}

TEST_F(DaemonTest, UnpluggingTheSelectedKeyFailsItsOperationsWith1UntilItIsBack) {
  Start({"--key", "0A1B2C3D"});
  auto core = SelectedCore(u"0A1B2C3D");
  EXPECT_EQ(Operate(*core), 0);
  daemon_->MustControl({"unplug", "0A1B2C3D"});
  EXPECT_EQ(Operate(*core), err::kDeviceNotFound);
  // Plugged in again at the same index, it works without being selected again.
  daemon_->MustControl({"plug", "0A1B2C3D"});
  EXPECT_EQ(Operate(*core), 0);
}

TEST_F(DaemonTest, ADifferentKeyAtTheSelectedIndexFailsWith1) {
  Start({"--key", "0A1B2C3D", "--key", "01020304,unplugged"});
  auto core = SelectedCore(u"0A1B2C3D");
  daemon_->MustControl({"unplug", "0A1B2C3D"});
  daemon_->MustControl({"plug", "01020304"});
  EXPECT_EQ(core->GetDeviceCount(), 1);
  EXPECT_EQ(Operate(*core), err::kDeviceNotFound);
  core->SelectDevice(u"01020304");
  EXPECT_EQ(Operate(*core), 0);
}

TEST_F(DaemonTest, ADeviceObjectOfAnUnpluggedKeyKeepsItsIdentityButItsTransfersFail) {
  Start({"--key", "0A1B2C3D"});
  auto controller = make_emulator_controller(daemon_->unix_address());
  const auto devices = controller->check_out(kTarskVendorId, kProductIdStandard);
  ASSERT_EQ(devices.size(), 1u);
  HidDevice& device = *devices[0];
  std::uint8_t report[18] = {1, 0, 0};
  EXPECT_TRUE(device.set_feature(report, 3));
  report[0] = 2;
  EXPECT_TRUE(device.get_feature(report, 18));
  EXPECT_FALSE(controller->take_device_change());

  daemon_->MustControl({"unplug", "0A1B2C3D"});
  EXPECT_EQ(device.serial_number(), u"0A1B2C3D");
  report[0] = 1;
  device.set_feature(report, 3);  // may be handed over; the key's refusal shows in the read
  report[0] = 2;
  EXPECT_FALSE(device.get_feature(report, 18));
  EXPECT_FALSE(device.get_feature(report, 18));
  EXPECT_TRUE(controller->take_device_change());
  EXPECT_FALSE(controller->take_device_change()) << "a change is reported once";
  controller->check_in_all();
  EXPECT_TRUE(controller->check_out(kTarskVendorId, kProductIdStandard).empty());
}

TEST_F(DaemonTest, AReportTheKeyRefusesFailsTheReadAfterIt) {
  Start({"--key", "0A1B2C3D"});
  auto controller = make_emulator_controller(daemon_->unix_address());
  const auto devices = controller->check_out(kTarskVendorId, kProductIdStandard);
  ASSERT_EQ(devices.size(), 1u);
  HidDevice& device = *devices[0];
  std::uint8_t report[emulator::kMaxReportLength] = {3};
  device.set_feature(report, 50);  // longer than the key's report buffer
  report[0] = 2;
  EXPECT_FALSE(device.get_feature(report, 18)) << "the answer belongs to no request of ours";
  report[0] = 1;
  EXPECT_TRUE(device.set_feature(report, 3));
  report[0] = 2;
  EXPECT_TRUE(device.get_feature(report, 18)) << "the next pair is whole";
}

TEST_F(DaemonTest, KeysComeBackWhenTheDaemonIsStartedAgain) {
  Start({"--key", "0A1B2C3D"});
  EmulatorTimeouts timeouts;
  timeouts.reconnect_interval = milliseconds(0);
  auto core = Core(CoreVariant::Library, timeouts);
  core->SelectDevice(u"0A1B2C3D");
  ASSERT_EQ(daemon_->Stop(), 0);
  EXPECT_EQ(Operate(*core), err::kDeviceNotFound) << "its keys went with the daemon";
  EXPECT_EQ(core->GetDeviceCount(), 0);

  Start({"--key", "0A1B2C3D"});
  EXPECT_EQ(core->GetDeviceCount(), 1);
  EXPECT_EQ(Operate(*core), 0) << "the same key at the same index";
}

TEST_F(DaemonTest, TheLatencyIsAddedToEveryTransfer) {
  Start({"--key", "0A1B2C3D"});
  auto core = SelectedCore(u"0A1B2C3D");
  daemon_->MustControl({"latency", "25"});
  // One request/answer pair: two transfers.
  EXPECT_GE(TimeOf([&] { EXPECT_EQ(Operate(*core), 0); }), milliseconds(50));
  EXPECT_NE(daemon_->Control({"list"}).output.find("latency: 25.000 ms per transfer"), std::string::npos);
}

TEST_F(DaemonTest, InjectedFaultsFailTransfersAndLeaveTheNextOnesWhole) {
  Start({"--key", "0A1B2C3D", "--transfer-timeout", "500"});
  auto core = SelectedCore(u"0A1B2C3D");

  daemon_->MustControl({"fault", "no-answer", "0A1B2C3D"});
  EXPECT_EQ(Operate(*core), err::kUsbIo);
  EXPECT_EQ(Operate(*core), 0) << "only the next read is lost";

  // A short hold delays the transfers; one past the transfer time-out fails them.
  EXPECT_GE(TimeOf([&] {
              daemon_->MustControl({"fault", "busy", "0A1B2C3D", "--for", "250"});
              EXPECT_EQ(Operate(*core), 0);
            }),
            milliseconds(250))
      << "the transfers waited for the hold to end";
  daemon_->MustControl({"fault", "busy", "0A1B2C3D", "--for", "60000"});
  EXPECT_EQ(Operate(*core), err::kUsbIo);
  daemon_->MustControl({"fault", "clear", "0A1B2C3D"});
  EXPECT_EQ(Operate(*core), 0);
}

TEST_F(DaemonTest, ForcedStatesAreAnsweredAsTheKeyDoes) {
  Start({"--key", "0A1B2C3D"});
  auto core = SelectedCore(u"0A1B2C3D");
  const std::pair<const char*, std::uint8_t> states[] = {
      {"disabled", err::kDisabled}, {"blocked", err::kBlocked}, {"crashed", err::kCrashed}};
  for (const auto& [state, error] : states) {
    daemon_->MustControl({"force", state, "0A1B2C3D"});
    EXPECT_EQ(Operate(*core), error) << state;
    EXPECT_NE(daemon_->Control({"state", "0A1B2C3D"}).output.find(std::string(state) + " yes"), std::string::npos);
    daemon_->MustControl({"force", state, "0A1B2C3D", "--off"});
    EXPECT_EQ(Operate(*core), 0) << state << " off";
  }
}

TEST_F(DaemonTest, StateShowsWhetherSecretsAreSetButNeverTheirValues) {
  Start({"--key", "0A1B2C3D"});
  auto core = Core(CoreVariant::Tool);
  core->SelectDevice(u"0A1B2C3D");
  AdminArguments a;
  a.VID = kDemoVid;
  a.CurrPWD = kZeroPassword;
  a.AdminPWD = u"171.172.173.174.175.176.177.178.179.180.181.182.183.184.185.186";
  a.MainKEY = u"201.202.203.204.205.206.207.208.209.210.211.212.213.214.215.216";
  AdminCommands admin(*core);
  admin.WriteAdminPWD(a);
  ASSERT_EQ(core->LastError(), 0);
  a.CurrPWD = a.AdminPWD;
  admin.WriteMainKey(a);
  ASSERT_EQ(core->LastError(), 0);

  const RunResult shown = daemon_->Control({"state", "0A1B2C3D", "--memory"});
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  EXPECT_NE(shown.output.find("administrator password:   set"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("AES key:                  set"), std::string::npos);
  EXPECT_NE(shown.output.find("developer password:       not set"), std::string::npos);
  const RunResult as_json = daemon_->Control({"state", "0A1B2C3D", "--json"});
  const auto key = nlohmann::json::parse(as_json.output);
  EXPECT_EQ(key["admin_password"], "set");
  EXPECT_EQ(key["main_key"], "set");
  EXPECT_EQ(key["state_word"], state_flag::kAdminPassword | state_flag::kMainKey);
  for (const std::string& output : {shown.output, as_json.output}) {
    for (const char* secret : {"ABACADAEAFB0B1B2", "AB AC AD", "171.172", "C9CACBCC", "C9 CA CB", "201.202"}) {
      EXPECT_EQ(output.find(secret), std::string::npos) << "a secret is shown: " << secret;
    }
  }
}

TEST_F(DaemonTest, WhatWasWrittenSurvivesARestartWithTheStateFile) {
  const std::string state = (folder_.path() / "state.json").string();
  Start({"--key", "0A1B2C3D", "--key", "01020304", "--state", state});
  auto core = SelectedCore(u"0A1B2C3D");
  core->SetDataBlockStr(kDemoVid, kZeroPassword, 100, 7, u"persist", u" ");
  ASSERT_EQ(core->LastError(), 0);
  daemon_->MustControl({"unplug", "01020304"});
  ASSERT_EQ(daemon_->Stop(), 0);

  struct stat st {};
  ASSERT_EQ(::stat(state.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Start({"--key", "0A1B2C3D", "--key", "01020304", "--state", state});
  core = SelectedCore(u"0A1B2C3D");
  EXPECT_EQ(core->GetDataBlockStr(kDemoVid, kZeroPassword, 100, 7), std::optional<std::u16string>(u"persist"));
  EXPECT_EQ(core->GetDeviceCount(), 1) << "the unplugged key stayed unplugged";

  // `save` writes at once: a daemon that is killed afterwards loses nothing.
  core->SetDataBlockStr(kDemoVid, kZeroPassword, 0, 4, u"kept", u" ");
  const RunResult saved = daemon_->Control({"save"});
  EXPECT_EQ(saved.exit_code, 0);
  EXPECT_NE(saved.output.find("saved to " + state), std::string::npos) << saved.output;
  daemon_->process().Signal(SIGKILL);
  daemon_->process().Wait(std::chrono::seconds(10));
  Start({"--state", state});
  core = SelectedCore(u"0A1B2C3D");
  EXPECT_EQ(core->GetDataBlockStr(kDemoVid, kZeroPassword, 0, 4), std::optional<std::u16string>(u"kept"));
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".state.json."), std::string::npos) << "a temporary file is left";
  }
}

TEST_F(DaemonTest, ControlCommandsExplainWhatTheyCannotDo) {
  Start({"--key", "0A1B2C3D"});
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {{"unplug", "99999999"}, 1, "no key with serial 99999999"},
      {{"state", "0a1b2c3d"}, 1, "no key with serial 0a1b2c3d"},
      {{"plug", "0A1B2C3D"}, 1, "plugged in already"},
      {{"plug", "0A1B2C3D", "--product", "Other"}, 1, "hosted already"},
      {{"plug", "0A1B2C3"}, 1, "serial must be 8 or 16 hexadecimal digits"},
      {{"plug", "01020304", "--product-id", "0x1234"}, 1, "product id must be 0x8AC8 or 0x8ACA"},
      {{"fault", "busy", "99999999"}, 1, "no key with serial"},
      {{"force", "crashed", "99999999"}, 1, "no key with serial"},
      {{"save"}, 1, "without --state"},
  };
  for (const Case& c : cases) {
    const RunResult result = daemon_->Control(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args[0] << ": " << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args[0] << ": " << result.output;
  }
  const RunResult no_daemon =
      RunProgram({DEDI_EMULATOR_PROGRAM, "list", "--address", "unix:" + (folder_.path() / "none.sock").string()});
  EXPECT_EQ(no_daemon.exit_code, 3);
  EXPECT_NE(no_daemon.output.find("no emulator daemon"), std::string::npos) << no_daemon.output;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"latency", "2000"},
                                               std::vector<std::string>{"fault", "sideways", "0A1B2C3D"}}) {
    EXPECT_NE(daemon_->Control(args).exit_code, 0) << args[0];
  }
}

TEST(DediEmulatorProgram, RefusesToServeWhatItCannotServeSafely) {
  TempFolder folder;
  const std::string socket = "unix:" + (folder.path() / "emulator.sock").string();
  std::ofstream(folder.path() / "plain-file") << "x";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--listen", "tcp:0.0.0.0:0"}, "only loopback"},
      {{"--listen", "tcp:192.168.1.1:4000"}, "only loopback"},
      {{"--listen", socket, "--key", "0A1B2C3D,memory=0"}, "--key 0A1B2C3D,memory=0"},
      {{"--listen", socket, "--key", "0A1B2C3D", "--key", "0A1B2C3D"}, "defined twice"},
      {{"--listen", "unix:" + (folder.path() / "plain-file").string()}, "not a socket"},
      {{"--listen", socket, "--latency", "5000"}, "--latency"},
      {{"--listen", socket, "--state", (folder.path() / "no-folder" / "state.json").string()}, "cannot create"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{DEDI_EMULATOR_PROGRAM, "serve"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult result = RunProgram(argv);
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  // A second daemon on a live socket is refused; the first one goes on.
  EmulatorDaemon first(folder.path(), {"--key", "0A1B2C3D"});
  const RunResult second = RunProgram({DEDI_EMULATOR_PROGRAM, "--listen", first.unix_address()});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.output.find("another daemon is listening"), std::string::npos) << second.output;
  EXPECT_EQ(first.Control({"list"}).exit_code, 0);
}

// Where the kernel has UHID, the QEMU guest test (tests/kernel_hid) covers --uhid.
TEST(DediEmulatorProgram, UhidWithoutKernelSupportIsRefusedAtStart) {
  if (std::filesystem::exists("/dev/uhid")) GTEST_SKIP() << "this kernel offers /dev/uhid";
  TempFolder folder;
  const RunResult result = RunProgram({DEDI_EMULATOR_PROGRAM, "serve", "--uhid", "--demo", "--listen",
                                       "unix:" + (folder.path() / "emulator.sock").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("/dev/uhid does not exist"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("ready"), std::string::npos) << result.output;
}

TEST(DediEmulatorProgram, EverySubCommandExplainsItself) {
  for (const char* command : {"serve", "list", "plug", "unplug", "latency", "fault", "force", "state", "save"}) {
    const RunResult result = RunProgram({DEDI_EMULATOR_PROGRAM, command, "--help"});
    EXPECT_EQ(result.exit_code, 0) << command;
    EXPECT_NE(result.output.find("Usage: dedi-emulator " + std::string(command)), std::string::npos) << result.output;
  }
  const RunResult top = RunProgram({DEDI_EMULATOR_PROGRAM, "--help"});
  EXPECT_EQ(top.exit_code, 0);
  EXPECT_NE(top.output.find("DEDI_EMULATOR"), std::string::npos);
}

}  // namespace
}  // namespace dedi::test

// SPDX-License-Identifier: Apache-2.0
// Programming a key: credentials, table, state bits, lock-out, enable, reset.
#include <gtest/gtest.h>

#include "dedi/admin_commands.h"
#include "virtual_keys.h"

namespace dedi::testing {
namespace {

using namespace std::chrono_literals;

// Fixture for the administrator commands. It adds one thing to the virtual-key setup: Args, which
// builds a complete argument set.
class AdminTest : public VirtualKeysTest {
 protected:
  // Every credential and value a write needs is filled in. Only the current password varies, and
  // it defaults to kZeroPwd, which a key without an administrator password accepts.
  AdminArguments Args(std::u16string current = kZeroPwd) {
    AdminArguments a;
    a.VID = kVid;
    a.CurrPWD = std::move(current);
    a.AdminPWD = kAdminPwd;
    a.DevPWD = kDevPwd;
    a.PID = u"7.8.9.10";
    a.MainKEY = u"0.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15";
    return a;
  }
};

// Each write must set its own bit in the key's state word. TestStatusFlag reports through
// LastError: 6 while the bit is clear and 5 once it is set.
TEST_F(AdminTest, StateBitsFollowWhatWasWritten) {
  TclsHID& core = SelectedCore({}, CoreVariant::Tool);
  AdminCommands admin(core);
  // Pairs a pointer to a write command with the bit that command must set. The administrator
  // password comes last because after it is written the zero password that Args() passes is
  // refused.
  struct Step {
    void (AdminCommands::*write)(const AdminArguments&);
    std::uint16_t bit;
  } steps[] = {
      {&AdminCommands::WriteDevPWD, state_flag::kDeveloperPassword},
      {&AdminCommands::WriteMainKey, state_flag::kMainKey},
      {&AdminCommands::WritePID, state_flag::kProductIdentity},
      {&AdminCommands::WriteAdminPWD, state_flag::kAdminPassword},
  };
  for (const Step& step : steps) {
    admin.TestStatusFlag(step.bit);
    // The bit value is streamed so that a failure names the step.
    EXPECT_EQ(core.LastError(), 6) << step.bit;
    (admin.*step.write)(Args());
    EXPECT_EQ(core.LastError(), 0) << step.bit;
    admin.TestStatusFlag(step.bit);
    EXPECT_EQ(core.LastError(), 5) << step.bit;
  }
  // Reading the product identity back needs the administrator password now that one exists.
  EXPECT_EQ(core.GetPid(kVid, kAdminPwd), u"7.8.9.10");
  // The zero password stops working once an administrator password is set.
  admin.WritePID(Args());
  // 12 is the answer for a refused password.
  EXPECT_EQ(core.LastError(), 12);
  admin.WritePID(Args(kDevPwd));
  // The answer is 11 rather than 12, so the developer password is recognised, yet programming is
  // still refused.
  EXPECT_EQ(core.LastError(), 11) << "a developer may not program the key";
}

// The core is selected with a product name other than the default. The test then checks the single
// report WriteEAT sends and the fifteen words ReadEAT returns.
TEST_F(AdminTest, PermissionTablePacksAndReadsBack) {
  TclsHID& core = SelectedCore({.product = u"Tarsk HID Dedi with Data"}, CoreVariant::Tool);
  AdminCommands admin(core);
  AdminArguments args = Args();
  // Eighteen words are given, but only the first fifteen travel, so the trailing 7, 7, 7 must be
  // absent from the report and from the read-back.
  args.EAT = {5, 1, 2, 4, 0, 0, 6, 2, 1, 4, 2, 2, 9, 1, 1, 7, 7, 7};
  bus_->StartRecording();
  admin.WriteEAT(args);
  ASSERT_EQ(core.LastError(), 0);
  const auto recorded = bus_->TakeRecorded();
  ASSERT_EQ(recorded.size(), 1u);
  // Report id 3 with command 0x16 carries the packed table.
  EXPECT_EQ(recorded[0].request[0], 3);
  EXPECT_EQ(recorded[0].request[1], 0x16);
  // The packed table starts at offset 22, and its first byte comes from the words 5, 1, 2, as the
  // EatPacking test also shows.
  EXPECT_EQ(recorded[0].request[22], 0x95);
  EXPECT_EQ(recorded[0].request[27], 0) << "words 15 to 17 are not sent";

  // ReadEAT writes exactly fifteen words through a raw pointer, so the buffer must hold at least
  // that many.
  std::array<std::uint16_t, 15> table{};
  admin.ReadEAT(table.data());
  ASSERT_EQ(core.LastError(), 0);
  EXPECT_EQ((std::array<std::uint16_t, 15>{5, 1, 2, 4, 0, 0, 6, 2, 1, 4, 2, 2, 9, 1, 1}), table);
}

// Enabling sends one 27-byte report with command 0x1A. Its bytes 2 to 21 hold twenty credential
// bytes, four followed by sixteen.
TEST_F(AdminTest, EnableRequestCarriesTheCredentials) {
  TclsHID& core = SelectedCore({}, CoreVariant::Tool);
  bus_->StartRecording();
  AdminCommands(core).EnableDevice(Args(kAdminPwd));
  const auto recorded = bus_->TakeRecorded();
  ASSERT_EQ(recorded.size(), 1u);
  const auto& r = recorded[0].request;
  EXPECT_EQ(recorded[0].length, 27u);
  EXPECT_EQ(r[1], 0x1A);
  EXPECT_EQ((std::vector<std::uint8_t>(r.begin() + 2, r.begin() + 22)),
            (std::vector<std::uint8_t>{10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

// With nothing selected, each command must fail with 132 at once. This holds even while another
// holder has the lock and the lock timeout is 5000 ms.
TEST_F(AdminTest, NothingSelectedEndsWith132WithoutWaiting) {
  Plug();
  // The core is built by hand rather than through SelectedCore, so no key is selected. The long
  // timeout would expose any command that waited on the lock.
  core_ = std::make_unique<TclsHID>(std::make_unique<InProcessHidController>(bus_),
                                    Options(CoreVariant::Tool, 5000ms));
  AdminCommands admin(*core_);
  auto holder = OtherHolder();
  // Another holder takes the device lock first, so a command that waited for it would take about
  // 5000 ms.
  ASSERT_TRUE(holder->wait(1000ms));
  const auto start = std::chrono::steady_clock::now();
  admin.WriteAdminPWD(Args());
  EXPECT_EQ(core_->LastError(), 132);
  admin.TestStatusFlag(state_flag::kAdminPassword);
  EXPECT_EQ(core_->LastError(), 132);
  admin.EnableDevice(Args());
  EXPECT_EQ(core_->LastError(), 132);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms) << "the gate must not wait for the lock";
  // Releases the lock before the holder goes out of scope.
  holder->signal();
}

// Four refused passwords disable the key. From then on even the right password and the status
// query get 13, until EnableDevice with the administrator password clears that state.
TEST_F(AdminTest, WrongCredentialsDisableTheKeyUntilEnabled) {
  TclsHID& core = SelectedCore({}, CoreVariant::Tool);
  AdminCommands admin(core);
  // Writes the administrator password that the later correct tries use.
  admin.WriteAdminPWD(Args());
  ASSERT_EQ(core.LastError(), 0);

  for (int i = 0; i < 4; ++i) {
    core.GetDataByte(kVid, u"6.6.6", 0);
    EXPECT_EQ(core.LastError(), 12);
  }
  // The fifth try is correct but is still refused.
  core.GetDataByte(kVid, kAdminPwd, 0);
  EXPECT_EQ(core.LastError(), 13) << "disabled after four wrong tries";
  core.GetDeviceStatus();
  EXPECT_EQ(core.LastError(), 13);

  // EnableDevice is not refused with 13 itself, and afterwards both reads succeed.
  admin.EnableDevice(Args(kAdminPwd));
  EXPECT_EQ(core.LastError(), 0);
  core.GetDeviceStatus();
  EXPECT_EQ(core.LastError(), 0);
  core.GetDataByte(kVid, kAdminPwd, 0);
  EXPECT_EQ(core.LastError(), 0);
}

// Four wrong enables on a disabled key raise its state to blocked (14). A second key with its own
// serial then shows that ResetDevice clears the administrator password and refills memory.
TEST_F(AdminTest, WrongEnablesBlockTheKeyAndResetRestoresTheFactoryState) {
  TclsHID& core = SelectedCore({}, CoreVariant::Tool);
  AdminCommands admin(core);
  admin.WriteAdminPWD(Args());
  // Disables the key as in the previous test.
  for (int i = 0; i < 4; ++i) core.GetDataByte(kVid, u"6.6.6", 0);
  for (int i = 0; i < 4; ++i) admin.EnableDevice(Args(u"6.6.6"));
  core.GetDeviceStatus();
  EXPECT_EQ(core.LastError(), 14);

  // The reset is checked on this second key, so the blocked key plays no further part.
  TclsHID& fresh = SelectedCore({.serial = u"11223344"}, CoreVariant::Tool);
  AdminCommands fresh_admin(fresh);
  fresh_admin.WriteAdminPWD(Args());
  // Writes 0x55 at address 0 so that the refill is visible.
  fresh.SetDataByte(kVid, kAdminPwd, 0, 0x55);
  fresh_admin.ResetDevice(Args(kAdminPwd));
  EXPECT_EQ(fresh.LastError(), 0);
  fresh_admin.TestStatusFlag(state_flag::kAdminPassword);
  // 6 means the administrator password bit is clear again, so the zero password is accepted once
  // more.
  EXPECT_EQ(fresh.LastError(), 6);
  EXPECT_EQ(fresh.GetDataByte(kVid, kZeroPwd, 0), 0x20) << "memory back to its factory fill";
}

// A failed status read reports 6, as if the bit were clear, rather than a transport error.
TEST_F(AdminTest, UnansweredStatusTestLooksLikeNoBitSet) {
  TclsHID& core = SelectedCore({}, CoreVariant::Tool);
  AdminCommands admin(core);
  admin.WriteAdminPWD(Args());
  // The key whose next read fails is named by the serial that SelectDevice takes elsewhere.
  bus_->FailNextRead(u"0A1B2C3D");
  admin.TestStatusFlag(state_flag::kAdminPassword);
  EXPECT_EQ(core.LastError(), 6);
}

// Tests PackEat and UnpackEat directly. The words 5, 1, 2 pack into the byte 0x95, and five packed
// bytes unpack into fifteen words.
TEST(EatPacking, FirstPartOfFiveOneTwoIs0x95) {
  std::array<std::uint16_t, 18> eat{};
  eat[0] = 5;
  eat[1] = 1;
  eat[2] = 2;
  EXPECT_EQ(PackEat(eat)[0], 0x95);
  std::array<std::uint16_t, 15> words{};
  const std::uint8_t packed[5] = {0x95, 0xFF, 0, 0x40, 0x30};
  UnpackEat(packed, words.data());
  EXPECT_EQ((std::array<std::uint16_t, 6>{words[0], words[1], words[2], words[3], words[4], words[5]}),
            (std::array<std::uint16_t, 6>{5, 1, 2, 15, 3, 3}));
  EXPECT_EQ(words[11], 1);
  EXPECT_EQ(words[13], 3);
}

}  // namespace
}  // namespace dedi::testing

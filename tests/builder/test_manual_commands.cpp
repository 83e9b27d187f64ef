// SPDX-License-Identifier: Apache-2.0
// The buttons that act on a key at once, over virtual keys: the manual
// mode's Set, write and read buttons, the reset and enable dialog, and the
// write page's run with a second press while it runs.
#include <gtest/gtest.h>

#include "config_files.h"
#include "dedi/admin_commands.h"
#include "keywright/dotted_text.h"
#include "latin_password.h"
#include "keywright/manual_commands.h"
#include "keywright/reset_enable.h"
#include "keywright/write_page_run.h"
#include "programming_fixture.h"
#include "recording_dialog.h"

namespace keywright {
namespace {

using dedi::CoreVariant;
using dedi::testing::KeySpec;
using testing::RecordingDialog;

// Tests the commands the builder sends to a key at once, over virtual keys. ManualCommands sets
// passwords, the product identity and the main key, and writes and reads the permission table and
// the data block, storing each value in config_ and reporting through a RecordingDialog.
// ResetEnable resets or enables a disabled key with credentials typed into its own boxes, and asks
// before resetting or leaving. WritePageRun programs the selected key from an opened file and
// reports progress through a callback. The fixture plugs and selects one key, and seeds config_ as
// the manual mode's first page does. The dialog records shown messages, questions and
// confirmations, and gives a set answer.
class ManualCommandsTest : public testing::ProgrammingTest {
 protected:
  // Plugs a new key on every call and replaces key_, so a test that calls this twice loses its
  // handle on the first key.
  dedi::TclsHID& SelectedToolCore(const KeySpec& desc = {}) {
    key_ = Plug(desc);
    dedi::TclsHID& core = Core(CoreVariant::Tool);
    core.SelectDevice(desc.serial);
    EXPECT_EQ(core.LastError(), 0);
    // What the first page of the manual mode stores for a new key.
    config_.SetVID(dedi::testing::kVid);
    // An empty password in the Latin code page is the current password a new key accepts.
    config_.SetCurrPWD(LatinPassword(u""));
    return core;
  }

  // Both helpers read the newest recorded message, so at least one must have been shown.
  const std::u16string& LastShown() const { return dialog_.shown.back().text.en; }
  MessageKind LastKind() const { return dialog_.shown.back().kind; }

  // Uses the base fixture's scratch_error_, which therefore must already exist when this member is
  // built.
  WorkingConfig config_{scratch_error_};
  RecordingDialog dialog_;
  std::shared_ptr<dedi::KeyFirmware> key_;
};

TEST_F(ManualCommandsTest, AdministratorPasswordAuthenticatesTheFollowingCommands) {
  ManualCommands commands(SelectedToolCore(), config_, dialog_, LatinCodePage());

  // Setting the administrator password also makes it config_'s current password, which is what
  // lets the following commands log in.
  commands.SetPassword(PasswordLevel::Administrator, u"admin", u"admin");
  EXPECT_EQ(LastShown(), u"Admin password has been configured successfuly");
  EXPECT_EQ(config_.CurrPWD(), LatinPassword(u"admin"));
  ASSERT_TRUE(key_->state().admin_password);

  commands.SetPassword(PasswordLevel::Developer, u"dev", u"dev");
  EXPECT_EQ(LastShown(), u"Developer password has been configured successfuly");
  EXPECT_EQ(config_.CurrPWD(), LatinPassword(u"admin")) << "the developer password authenticates nothing here";
  EXPECT_TRUE(key_->state().developer_password);

  // Padding spaces inside each dotted part are ignored: "7  " is read as 7.
  commands.SetProductId(u"7  .8  .9  .10 ");
  EXPECT_EQ(LastShown(), u"Product ID has been set successfuly");
  EXPECT_EQ(key_->state().product_identity, (dedi::ProductIdentity{7, 8, 9, 10}));

  // The main key is stored in config_ without the boxes' padding.
  commands.SetMainKey(u"1  .2  .3  .4  .5  .6  .7  .8  .9  .10 .11 .12 .13 .14 .15 .16 ");
  EXPECT_EQ(LastShown(), u"Main AES Key has been set successfuly");
  EXPECT_EQ(config_.MainKEY(), u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16");
  EXPECT_TRUE(key_->state().main_key);
  for (const auto& shown : dialog_.shown) EXPECT_EQ(shown.kind, MessageKind::Information);
}

TEST_F(ManualCommandsTest, UnequalBoxesWriteNothing) {
  ManualCommands commands(SelectedToolCore(), config_, dialog_, LatinCodePage());
  // Password and confirmation differ by one letter: an error is shown, nothing goes to the key,
  // and AdminPWD keeps its sixteen zeros.
  commands.SetPassword(PasswordLevel::Administrator, u"admin", u"admim");
  EXPECT_EQ(LastShown(), u"Password and Confirm is not equal");
  EXPECT_EQ(LastKind(), MessageKind::Error);
  EXPECT_FALSE(key_->state().admin_password);
  EXPECT_EQ(config_.AdminPWD(), kZeroSixteen);
}

TEST_F(ManualCommandsTest, RefusedCommandShowsTheErrorTextOfTheLanguage) {
  ManualCommands commands(SelectedToolCore(), config_, dialog_, LatinCodePage());
  // The key's current password is empty, so this one is refused.
  config_.SetCurrPWD(LatinPassword(u"wrong"));

  commands.SetProductId(u"1.2.3.4");
  EXPECT_EQ(LastKind(), MessageKind::Error);
  EXPECT_EQ(LastShown(), u"Error: Invalid VID or Password");
  // The Farsi text carries its own error prefix, four characters long.
  EXPECT_EQ(dialog_.shown.back().text.fa.substr(0, 4), u"خطا:");
  EXPECT_EQ(config_.PID(), u"1.2.3.4") << "the field was stored before the command ran";

  commands.SetPassword(PasswordLevel::Administrator, u"a", u"a");
  // A refused password command shows the key's error text without the "Error: " prefix seen above.
  EXPECT_EQ(LastShown(), u"Invalid VID or Password");
  EXPECT_EQ(config_.CurrPWD(), LatinPassword(u"wrong")) << "a refused password does not become the current one";
}

TEST_F(ManualCommandsTest, PermissionTableAndDataGoToTheKeyAndBack) {
  // The plugged key is described as a data product so the permission and data commands have a
  // target.
  ManualCommands commands(SelectedToolCore({.product = u"Tarsk HID Dedi with Data"}), config_, dialog_, LatinCodePage());

  // The written table is stored in config_ as given and reads back with the same fifteen numbers.
  commands.WritePermissions(u"5.1.2.4.0.0.6.2.1.4.2.2.9.1.1");
  EXPECT_EQ(LastShown(), u"Data access setting has been set successfuly");
  EXPECT_EQ(config_.EAT(), u"5.1.2.4.0.0.6.2.1.4.2.2.9.1.1");
  const auto read = commands.ReadPermissions();
  ASSERT_TRUE(read);
  EXPECT_EQ(BuildPermissionText(*read), u"5.1.2.4.0.0.6.2.1.4.2.2.9.1.1");

  std::u16string hex;
  // 400 bytes alternating 0x01 and 0x5A, given as 800 hexadecimal digits.
  for (int i = 0; i < 400; ++i) hex += i % 2 ? u"5A" : u"01";
  const std::size_t boxes_before = dialog_.shown.size();
  commands.WriteData(hex);
  EXPECT_EQ(dialog_.shown.size(), boxes_before) << "a successful write shows nothing";
  EXPECT_EQ(commands.ReadData(), hex);
}

TEST_F(ManualCommandsTest, FailedReadsLeaveThePageAlone) {
  ManualCommands commands(SelectedToolCore(), config_, dialog_, LatinCodePage());
  // Unplugging the selected key makes every later read fail: each returns no value and shows an
  // error message.
  bus_->Unplug(KeySpec{}.serial);
  EXPECT_FALSE(commands.ReadData());
  EXPECT_EQ(LastShown().substr(0, 31), u"Error in reading data section: ");
  EXPECT_FALSE(commands.ReadPermissions());
  EXPECT_EQ(LastKind(), MessageKind::Error);
}

class ResetEnableTest : public ManualCommandsTest {
 protected:
  // Starts every test from a key with administrator password "admin" and the disabled flag set,
  // and clears the recorded messages so a test sees only its own.
  void SetUp() override {
    ManualCommandsTest::SetUp();
    core_ = &SelectedToolCore();
    ManualCommands(*core_, config_, dialog_, LatinCodePage()).SetPassword(PasswordLevel::Administrator, u"admin", u"admin");
    key_->SetLockFlag(dedi::state_flag::kDisabled, true);
    dialog_.shown.clear();
  }
  dedi::TclsHID* core_ = nullptr;
};

TEST_F(ResetEnableTest, EnableWithTheAdministratorPasswordClosesWithoutQuestion) {
  ResetEnable dialog(*core_, dialog_, LatinCodePage());
  // The VID is typed with padding like the manual boxes. Enable clears every lock flag, and once
  // the key is enabled the dialog can be left without a question.
  EXPECT_TRUE(dialog.Press(ResetEnableCommand::Enable, u"10 .20 .30 .40 ", u"admin"));
  EXPECT_EQ(LastShown(), u"Device has been enabled successfuly");
  EXPECT_EQ(key_->state().lock_flags, 0);
  EXPECT_TRUE(dialog.MayLeave());
  EXPECT_TRUE(dialog_.asked.empty());
}

TEST_F(ResetEnableTest, WrongPasswordKeepsTheDialogAndLeavingAsks) {
  ResetEnable dialog(*core_, dialog_, LatinCodePage());
  const TokenDetail wizard_config = config_.Record();

  // A wrong password fails the reset with an error message and leaves config_'s record exactly as
  // it was.
  EXPECT_FALSE(dialog.Press(ResetEnableCommand::Reset, u"10 .20 .30 .40 ", u"guess"));
  EXPECT_EQ(LastKind(), MessageKind::Error);
  EXPECT_EQ(LastShown().substr(0, 19), u"Error in resetting:");
  EXPECT_EQ(config_.Record(), wizard_config) << "the dialog never touches the wizard's credentials";

  // The key is still disabled, so leaving asks first, and the recorded answer decides whether the
  // dialog closes.
  dialog_.answer = false;
  EXPECT_FALSE(dialog.MayLeave());
  ASSERT_EQ(dialog_.asked.size(), 1u);
  EXPECT_EQ(dialog_.asked[0].en, u"Do you want to leave this form before Enabling Dedi?");
  dialog_.answer = true;
  EXPECT_TRUE(dialog.MayLeave());
}

TEST_F(ResetEnableTest, ResetSendsTheTypedCredentialsEvenAnEmptyPassword) {
  ResetEnable dialog(*core_, dialog_, LatinCodePage());
  bus_->StartRecording();
  // With the dialog's default answer the confirmation lets the reset through, and exactly one
  // request goes out.
  dialog.Press(ResetEnableCommand::Reset, u"1  .2  .3  .4  ", u"");
  const auto sent = bus_->TakeRecorded();
  ASSERT_EQ(sent.size(), 1u);
  const auto& r = sent[0].request;
  // Request bytes 2 to 5 hold the typed VID, and bytes 6 to 21, sixteen in all, hold the empty
  // password as zeros.
  EXPECT_EQ((std::array<std::uint8_t, 4>{r[2], r[3], r[4], r[5]}), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  for (std::size_t i = 6; i < 22; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST_F(ResetEnableTest, ResetAsksFirstAndNoSendsNothing) {
  ResetEnable dialog(*core_, dialog_, LatinCodePage());
  dialog_.answer = false;
  bus_->StartRecording();
  // With the answer No, Press returns false, nothing is sent, nothing is shown and the
  // administrator password stays on the key.
  EXPECT_FALSE(dialog.Press(ResetEnableCommand::Reset, u"10 .20 .30 .40 ", u"admin"));
  EXPECT_TRUE(bus_->TakeRecorded().empty()) << "No sends nothing";
  ASSERT_EQ(dialog_.confirmed.size(), 1u);
  EXPECT_TRUE(dialog_.confirmed[0].en.starts_with(u"This erases")) << dedi::ToUtf8(dialog_.confirmed[0].en);
  EXPECT_TRUE(dialog_.confirmed[0].en.ends_with(u"Continue?"));
  EXPECT_TRUE(dialog_.shown.empty());
  EXPECT_TRUE(key_->state().admin_password);

  // Yes resets; enabling never asks.
  dialog_.answer = true;
  EXPECT_TRUE(dialog.Press(ResetEnableCommand::Reset, u"10 .20 .30 .40 ", u"admin"));
  EXPECT_EQ(LastShown(), u"Device has been reset successfuly");
  EXPECT_EQ(dialog_.confirmed.size(), 2u);
  // Disables the key again so that Enable has a flag to clear; the count of confirmations stays at
  // two.
  key_->SetLockFlag(dedi::state_flag::kDisabled, true);
  dialog.Press(ResetEnableCommand::Enable, u"10 .20 .30 .40 ", u"");
  EXPECT_EQ(dialog_.confirmed.size(), 2u);
}

class WritePageRunTest : public ManualCommandsTest {
 protected:
  // Saves the known record to box.TLC with supervisor and operator passwords and opens it into
  // config_ with the operator password, so config_ holds an operator-opened record.
  void SetUp() override {
    ManualCommandsTest::SetUp();
    WorkingConfig file_config(scratch_error_);
    file_config.Record() = FileConfiguration();
    ASSERT_TRUE(file_config.SaveConfigFile(file_, u"super", u"operator"));
    ASSERT_EQ(config_.OpenConfigFile(file_, u"operator"), open_status::kOperator);
  }
  testing::TempFolder folder_;
  // Depends on folder_ being declared first, since members are built in declaration order.
  QString file_ = folder_.Path("box.TLC");
};

TEST_F(WritePageRunTest, ASecondPressWhileRunningStartsNothing) {
  dedi::TclsHID& core = SelectedToolCore();
  WritePageRun run(core, config_);
  run.Prepare();
  int nested_attempts = 0;
  // The callback runs once for each progress step. Inside it Running is true, and a nested Run
  // must return no outcome without ever calling its own callback.
  const auto outcome = run.Run(file_, u"operator", [&](std::uint8_t, const TextPair&) {
    EXPECT_TRUE(run.Running());
    ++nested_attempts;
    EXPECT_FALSE(run.Run(file_, u"operator", [](std::uint8_t, const TextPair&) { ADD_FAILURE(); }));
  });
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->failed) << dedi::ToUtf8(outcome->last_text.en);
  // Five progress steps were reported for this key, each with a refused nested Run.
  EXPECT_EQ(nested_attempts, 5);
  EXPECT_FALSE(run.Running());
  ExpectProgrammed(*key_, false);
}

TEST_F(WritePageRunTest, EveryKeyStartsFromTheFileEvenWhenItIsGone) {
  dedi::TclsHID& core = SelectedToolCore();
  WritePageRun run(core, config_);
  run.Prepare();
  const auto nothing = [](std::uint8_t, const TextPair&) {};
  ASSERT_FALSE(run.Run(file_, u"operator", nothing)->failed);

  // The file is deleted before a second key is plugged and selected.
  QFile::remove(file_);
  auto second = Plug({.serial = u"0000BEEF"});
  core.SelectDevice(u"0000BEEF");
  // The second key is still programmed with the file's record although the file is gone; Prepare
  // was called only once, before the first run.
  const auto outcome = run.Run(file_, u"operator", nothing);
  EXPECT_FALSE(outcome->failed) << dedi::ToUtf8(outcome->last_text.en);
  ExpectProgrammed(*second, false);
}

}  // namespace
}  // namespace keywright

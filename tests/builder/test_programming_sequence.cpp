// SPDX-License-Identifier: Apache-2.0
// The programming sequence against virtual keys: a new key, a key with a
// data permission table, a second run, and failures on the way.
#include <gtest/gtest.h>

#include "config_files.h"
#include "keywright/programming_sequence.h"
#include "programming_fixture.h"

namespace keywright {
namespace {

using dedi::CoreVariant;
using dedi::TclsHID;
using dedi::testing::KeySpec;

// Drives ProgrammingSequence against a virtual key on a simulated bus, using the ProgrammingTest
// base: Plug adds a key, Core gives a TclsHID, and bus_ injects read failures and unplugs. Program
// runs the whole sequence through RunProgramming and records each announced English text, and
// LoadedConfig fills a WorkingConfig from the test configuration file. Some tests step by hand
// with BeginWrite and WriteStep instead, so they can stop or break the key at a chosen step. A
// successful run changes the key's administrator password and config.CurrPWD, so a later run
// starts from a different state.
class SequenceTest : public testing::ProgrammingTest {
 protected:
  struct Run {
    ProgrammingOutcome outcome;
    std::vector<std::u16string> announced;  // English texts shown while the steps run
  };

  // The callback runs once per step. Checking each level against a running counter catches a level
  // that is skipped, repeated or out of order. run is captured by reference and filled as the
  // steps go.
  Run Program(TclsHID& core, WorkingConfig& config) {
    ProgrammingSequence sequence(core, config);
    Run run;
    std::uint8_t expected_level = 0;
    run.outcome = RunProgramming(sequence, [&](std::uint8_t level, const TextPair& text) {
      EXPECT_EQ(level, ++expected_level);
      run.announced.push_back(text.en);
    });
    return run;
  }

  // Replacing the record with FileConfiguration makes each call start from the file's values,
  // whatever an earlier run wrote.
  WorkingConfig LoadedConfig() {
    WorkingConfig config(scratch_error_);
    config.Record() = FileConfiguration();
    return config;
  }
};

// Five of the seven steps apply to a key without a data permission table. BeginWrite reports the
// seven in the step-by-step test below.
TEST_F(SequenceTest, NewKeyCountsToFiveOfSeven) {
  auto key = Plug();
  TclsHID& core = Core(CoreVariant::Tool);
  core.SelectDevice(KeySpec{}.serial);
  WorkingConfig config = LoadedConfig();

  const Run run = Program(core, config);
  EXPECT_FALSE(run.outcome.failed);
  EXPECT_EQ(run.outcome.levels, 5);
  EXPECT_EQ(run.announced, (std::vector<std::u16string>{u"Setting admin password ...", u"Setting developer password ...",
                                                        u"Setting Product Identity (PID) ...", u"Setting Main AES Key ...",
                                                        u"Writing Data Section ..."}));
  EXPECT_EQ(run.outcome.last_text.en, u"Writing device finished.");
  EXPECT_EQ(run.outcome.last_text.fa, u"برنامه ريزي به پايان رسيد");
  ExpectProgrammed(*key, false);
  // The first step changes the key's administrator password, and the record's current password
  // follows it, so the later steps log in with the new one.
  EXPECT_EQ(config.Record().CurrPWD, dedi::testing::kAdminPwd);  // the later steps used the new password
}

// A product name with data gives a device version ending in "DP". That adds the permission and
// default-value steps, and the levels reach 6.
TEST_F(SequenceTest, KeyWithPermissionTableCountsToSixOfSeven) {
  auto key = Plug({.product = u"Tarsk HID Dedi with Data"});
  TclsHID& core = Core(CoreVariant::Tool);
  core.SelectDevice(KeySpec{}.serial);
  ASSERT_TRUE(core.Get_SelectedDevVer().ends_with(u"DP"));
  WorkingConfig config = LoadedConfig();

  const Run run = Program(core, config);
  EXPECT_FALSE(run.outcome.failed);
  EXPECT_EQ(run.outcome.levels, 6);
  EXPECT_EQ(run.announced[4], u"Configuring Data Permission ...");
  EXPECT_EQ(run.announced[5], u"Writing Default Values for Data Section ...");
  ExpectProgrammed(*key, true);
}

// The first run sets the key's administrator password, but the reloaded file still holds the old
// current password. So the second run stops at its first step with the core's error.
TEST_F(SequenceTest, SecondRunFromTheSameFileFailsWith12) {
  auto key = Plug();
  TclsHID& core = Core(CoreVariant::Tool);
  core.SelectDevice(KeySpec{}.serial);
  WorkingConfig config = LoadedConfig();
  ASSERT_FALSE(Program(core, config).outcome.failed);

  config.Record() = FileConfiguration();  // each run starts from the file again
  const Run second = Program(core, config);
  EXPECT_TRUE(second.outcome.failed);
  EXPECT_EQ(second.outcome.levels, 1);
  EXPECT_EQ(second.outcome.last_text.en, u"Error in setting Administrator Password: \rInvalid VID or Password");
  EXPECT_EQ(second.outcome.last_text.fa, u"خطا در ثبت گذرواژه ی مديريت: \rكد مشتري يا گذرواژه صحيح نيست");

  // Unless the file's current password is the one it writes.
  config.Record() = FileConfiguration();
  // The second run succeeds once the file's current password is the one the first run wrote.
  config.Record().CurrPWD = dedi::testing::kAdminPwd;
  EXPECT_FALSE(Program(core, config).outcome.failed);
}

TEST_F(SequenceTest, FailureAtStepFourLeavesThePasswordsSet) {
  auto key = Plug();
  TclsHID& core = Core(CoreVariant::Tool);
  core.SelectDevice(KeySpec{}.serial);
  WorkingConfig config = LoadedConfig();
  ProgrammingSequence sequence(core, config);
  // BeginWrite returns the number of steps, 7.
  EXPECT_EQ(sequence.BeginWrite(), 7);
  std::u16string fa, en;
  for (int step = 1; step <= 3; ++step) ASSERT_TRUE(sequence.WriteStep(fa, en)) << step;
  EXPECT_EQ(en, u"Setting Product Identity (PID) ...");

  // The fourth WriteStep call fails on the injected read failure with the Product ID error, so the
  // main key is never written.
  ASSERT_TRUE(bus_->FailNextRead(KeySpec{}.serial));
  EXPECT_FALSE(sequence.WriteStep(fa, en));
  EXPECT_EQ(en, u"Error in setting Product ID: \rError in USB IO");
  EXPECT_EQ(fa, u"خطا در ثبت كد محصول:\rاشكال در ارسال و دريافت داده");
  // 8 is one past the seven steps. Further WriteStep calls return false and leave fa and en as
  // they were.
  EXPECT_EQ(sequence.NextStepNumber(), 8);
  EXPECT_FALSE(sequence.WriteStep(fa, en));  // finished: texts stay
  EXPECT_EQ(en, u"Error in setting Product ID: \rError in USB IO");

  EXPECT_TRUE(key->state().admin_password.has_value());
  EXPECT_TRUE(key->state().developer_password.has_value());
  EXPECT_FALSE(key->state().main_key.has_value());
}

// SelectDevice is not called, so the first command fails with the core's "No device was selected".
TEST_F(SequenceTest, NoKeySelectedEndsAtTheFirstCommand) {
  Plug();
  TclsHID& core = Core(CoreVariant::Tool);
  WorkingConfig config = LoadedConfig();
  const Run run = Program(core, config);
  EXPECT_TRUE(run.outcome.failed);
  EXPECT_EQ(run.outcome.last_text.en, u"Error in setting Administrator Password: \rNo device was selected");
}

TEST_F(SequenceTest, UnpluggedKeyEndsTheRunWithTheCoresError) {
  Plug();
  TclsHID& core = Core(CoreVariant::Tool);
  core.SelectDevice(KeySpec{}.serial);
  WorkingConfig config = LoadedConfig();
  ProgrammingSequence sequence(core, config);
  sequence.BeginWrite();
  std::u16string fa, en;
  ASSERT_TRUE(sequence.WriteStep(fa, en));
  ASSERT_TRUE(sequence.WriteStep(fa, en));
  bus_->Unplug(KeySpec{}.serial);
  EXPECT_FALSE(sequence.WriteStep(fa, en));
  // Only the prefix is checked. The text after the \r comes from the core's error for the
  // unplugged key.
  EXPECT_TRUE(en.starts_with(u"Error in setting Developer Password: \r")) << dedi::ToUtf8(en);
}

TEST_F(SequenceTest, OperatorRightsStillProgramTheHiddenSettings) {
  auto key = Plug();
  TclsHID& core = Core(CoreVariant::Tool);
  core.SelectDevice(KeySpec{}.serial);
  testing::TempFolder folder;
  WorkingConfig config = LoadedConfig();
  ASSERT_TRUE(config.SaveConfigFile(folder.Path("box.tlc"), u"sup", u"op"));
  config.ResetConfig();
  ASSERT_EQ(config.OpenConfigFile(folder.Path("box.tlc"), u"op"), open_status::kOperator);
  ASSERT_EQ(config.VID(), u"0.0.0.0");

  EXPECT_FALSE(Program(core, config).outcome.failed);
  ExpectProgrammed(*key, false);
}

}  // namespace
}  // namespace keywright

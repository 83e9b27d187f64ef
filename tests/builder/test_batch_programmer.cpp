// SPDX-License-Identifier: Apache-2.0
// Programming a box of keys: every key plugged in, keys plugged in later,
// keys that come back, keys that fail.
#include <gtest/gtest.h>

#include "config_files.h"
#include "keywright/batch_programmer.h"
#include "programming_fixture.h"

namespace keywright {
namespace {

using dedi::CoreVariant;
using dedi::TclsHID;
using dedi::testing::KeySpec;
using namespace std::chrono_literals;

// Records start, finish and skip events as text, in order. KeyStep only checks that every step
// reports a total of seven.
class RecordingListener : public BatchListener {
 public:
  std::vector<std::string> events;

  void KeyStarted(const std::u16string& serial, const std::u16string&) override {
    events.push_back("start " + dedi::ToUtf8(serial));
  }
  void KeyStep(const std::u16string&, std::uint8_t, std::uint8_t total, const TextPair&) override {
    EXPECT_EQ(total, 7);
  }
  void KeyFinished(const KeyResult& result) override {
    events.push_back((result.ok ? "ok " : "failed ") + dedi::ToUtf8(result.serial));
  }
  void KeySkipped(const std::u16string& serial) override { events.push_back("skipped " + dedi::ToUtf8(serial)); }
};

class BatchTest : public testing::ProgrammingTest {
 protected:
  // A product containing "with Data" gives the key a data permission table, which ExpectProgrammed
  // checks when with_table is set.
  KeySpec KeyOf(const char16_t* serial, bool with_table = false) {
    KeySpec desc;
    desc.serial = serial;
    if (with_table) desc.product = u"Tarsk HID Dedi with Data";
    return desc;
  }
  RecordingListener listener_;
};

TEST_F(BatchTest, EveryKeyStartsFromTheLoadedConfiguration) {
  auto a = Plug(KeyOf(u"0000000A"));
  auto b = Plug(KeyOf(u"0000000B", true));
  auto c = Plug(KeyOf(u"0000000C"));
  TclsHID& core = Core(CoreVariant::Tool);
  BatchProgrammer batch(core, FileConfiguration(), listener_);

  // Serials as the registry lists them, dotted.
  EXPECT_EQ(batch.PluggedSerials(), (std::vector<std::u16string>{u"0.0.0.10", u"0.0.0.11", u"0.0.0.12"}));
  // Keys are programmed one after another in list order, and each start is followed by its finish
  // before the next key starts.
  batch.ProgramAll();
  EXPECT_EQ(listener_.events, (std::vector<std::string>{"start 0.0.0.10", "ok 0.0.0.10", "start 0.0.0.11",
                                                        "ok 0.0.0.11", "start 0.0.0.12", "ok 0.0.0.12"}));
  EXPECT_EQ(batch.Summary().Succeeded(), 3u);
  ExpectProgrammed(*a, false);
  ExpectProgrammed(*b, true);
  ExpectProgrammed(*c, false);
  EXPECT_EQ(batch.Summary().results[1].levels, 6);

  // The keys now carry the file's administrator password, which the file does not log in with.
  batch.ProgramAll();
  EXPECT_EQ(batch.Summary().Failed(), 3u);
  EXPECT_EQ(batch.Summary().results.back().last_text.en,
            u"Error in setting Administrator Password: \rInvalid VID or Password");
}

TEST_F(BatchTest, WatchProgramsKeysAsTheyArriveAndSkipsReturningOnes) {
  Plug(KeyOf(u"0000000A"));
  TclsHID& core = Core(CoreVariant::Tool);
  BatchProgrammer batch(core, FileConfiguration(), listener_);

  std::shared_ptr<dedi::KeyFirmware> b;
  int polls = 0;
  // Watch passes the poll interval to the callback and keeps polling while it returns true. The
  // fifth call returns false, so polls ends at 5.
  batch.Watch(1200ms, [&](std::chrono::milliseconds interval) {
    EXPECT_EQ(interval, 1200ms);
    switch (++polls) {
      case 1:  // two keys arrive
        b = Plug(KeyOf(u"0000000B", true));
        Plug(KeyOf(u"0000000C"));
        return true;
      case 2:  // A is pulled and comes back; B is pulled
        bus_->Unplug(u"0000000A");
        bus_->Unplug(u"0000000B");
        return true;
      case 3:
        Plug(KeyOf(u"0000000A"));
        return true;
      // A, plugged again as a new factory-state key with the same serial, and B, re-plugged with
      // its programmed state, are both skipped. The skip therefore depends on the serial alone.
      case 4:  // B comes back with its old state: a failed run elsewhere may not retry it
        bus_->Plug(b);
        return true;
      default:
        return false;
    }
  });
  EXPECT_EQ(listener_.events, (std::vector<std::string>{"start 0.0.0.10", "ok 0.0.0.10", "start 0.0.0.11",
                                                        "ok 0.0.0.11", "start 0.0.0.12", "ok 0.0.0.12",
                                                        "skipped 0.0.0.10", "skipped 0.0.0.11"}));
  EXPECT_EQ(batch.Summary().Succeeded(), 3u);
  EXPECT_EQ(polls, 5);
}

TEST_F(BatchTest, KeysThatFailedAreTriedAgainWhenTheyComeBack) {
  auto key = Plug(KeyOf(u"0000000A"));
  // A blocked key fails at the administrator password step. Once unblocked and re-plugged, the
  // same serial is programmed again because its earlier result was a failure.
  key->SetLockFlag(dedi::state_flag::kBlocked, true);
  TclsHID& core = Core(CoreVariant::Tool);
  BatchProgrammer batch(core, FileConfiguration(), listener_);
  int polls = 0;
  batch.Watch(10ms, [&](std::chrono::milliseconds) {
    ++polls;
    if (polls == 1) bus_->Unplug(u"0000000A");
    if (polls == 2) {
      key->SetLockFlag(dedi::state_flag::kBlocked, false);
      bus_->Plug(key);
    }
    // Three polls: the first unplugs, the second unblocks and re-plugs, and the third stops the
    // watch.
    return polls < 3;
  });
  EXPECT_EQ(listener_.events,
            (std::vector<std::string>{"start 0.0.0.10", "failed 0.0.0.10", "start 0.0.0.10", "ok 0.0.0.10"}));
  EXPECT_EQ(batch.Summary().results.front().last_text.en,
            u"Error in setting Administrator Password: \rDevice has been Blocked\rThe producer and vendor are able to "
            u"reset lock");
}

TEST_F(BatchTest, KeyGoneBeforeItsSelectionFails) {
  Plug(KeyOf(u"0000000A"));
  TclsHID& core = Core(CoreVariant::Tool);
  BatchProgrammer batch(core, FileConfiguration(), listener_);
  // A serial that is not on the bus fails at selection. Only a finished event is reported, with no
  // start, and the serial keeps the form it was passed in, not dotted.
  const KeyResult result = batch.ProgramKey(u"0000000F");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.last_text.en, u"Error in selecting device: Device not found");
  EXPECT_EQ(listener_.events, std::vector<std::string>{"failed 0000000F"});
}

TEST_F(BatchTest, ScrambledFileOpenedWithItsOperatorPasswordProgramsKeys) {
  auto key = Plug(KeyOf(u"0000000A", true));
  TclsHID& core = Core(CoreVariant::Tool);
  // The file is saved scrambled with a supervisor password and an operator password. Opening it
  // with either returns a positive value.
  testing::TempFolder folder;
  WorkingConfig config(scratch_error_);
  config.Record() = FileConfiguration();
  ASSERT_TRUE(config.SaveConfigFile(folder.Path("box.TLC"), u"supervisor", u"operator"));
  // After the loop, the record holds what was opened with the operator password, and that record
  // programs the key in full, table included.
  for (const char16_t* password : {u"supervisor", u"operator"}) {
    config.ResetConfig();
    EXPECT_GT(config.OpenConfigFile(folder.Path("box.TLC"), password), 0);
  }
  BatchProgrammer batch(core, config.Record(), listener_);
  batch.ProgramAll();
  EXPECT_EQ(batch.Summary().Succeeded(), 1u);
  ExpectProgrammed(*key, true);
}

}  // namespace
}  // namespace keywright

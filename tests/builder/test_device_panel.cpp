// SPDX-License-Identifier: Apache-2.0
// What the device panel shows, over virtual keys: the list the poll fills
// and the status of the selected key in each working state.
#include <gtest/gtest.h>

#include <ostream>

#include "../core/virtual_keys.h"
#include "dedi/admin_commands.h"
#include "keywright/device_list.h"
#include "keywright/device_status.h"

namespace keywright {
namespace {

using dedi::CoreVariant;
using dedi::testing::KeySpec;
using dedi::testing::VirtualKeysTest;

// Tests what the device panel shows for virtual keys plugged on an in-process bus.
// DevicePoller::Poll returns a listing only when the number of keys has changed. A listing holds
// English and Farsi count text, dotted serials, item texts with the version, and the index of the
// selected key. ReadDeviceStatus reads the selected key through StatusFlagTestOn into a working
// state and four configured ticks, and TextsOf maps that state to panel, hint and optional warning
// texts. KeyOf makes distinct serials so several keys can be plugged at once.
class DevicePanelTest : public VirtualKeysTest {
 protected:
  KeySpec KeyOf(int n) {
    KeySpec desc;
    desc.serial = u"0A1B2C" + std::u16string{u"0123456789ABCDEF"[n / 16], u"0123456789ABCDEF"[n % 16]};
    return desc;
  }
};

TEST_F(DevicePanelTest, PollListsOnlyWhenTheCountChanges) {
  Plug(KeyOf(1));
  Plug(KeyOf(2));
  dedi::TclsHID& core = Core(CoreVariant::Tool);
  DevicePoller poller(core);

  // The first poll always sees a change, from no keys to two, so it returns a listing; no key is
  // selected yet, so nothing is chosen.
  const auto first = poller.Poll();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->count_text.en, u"2 Devices Found");
  EXPECT_EQ(first->count_text.fa, u"2 دستگاه پيدا شد");
  EXPECT_EQ(first->serials, (std::vector<std::u16string>{u"10.27.44.1", u"10.27.44.2"}));
  EXPECT_EQ(first->items[0], u"10.27.44.1 (V.9.2)");
  EXPECT_FALSE(first->chosen);
  EXPECT_FALSE(first->enumeration_error);

  EXPECT_FALSE(poller.Poll()) << "same number of keys: the list stays";

  Plug(KeyOf(3));
  ASSERT_TRUE(poller.Poll());
  // Selecting key 02 and then unplugging key 01 moves it from index 1 to index 0, and the listing
  // must follow the serial.
  core.SelectDevice(u"0A1B2C02");
  bus_->Unplug(u"0A1B2C01");
  const auto after_unplug = poller.Poll();
  ASSERT_TRUE(after_unplug);
  EXPECT_EQ(after_unplug->count_text.en, u"2 Devices Found");
  EXPECT_EQ(after_unplug->chosen, 0u) << "the selected key is chosen again, not the key now at its old position";

  bus_->Unplug(u"0A1B2C02");
  bus_->Unplug(u"0A1B2C03");
  // The count changes to zero, so a listing still comes, with the not-found text and no items.
  const auto none = poller.Poll();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->count_text.en, u"Device not found");
  EXPECT_TRUE(none->items.empty());
  EXPECT_FALSE(none->enumeration_error) << "running out of keys is no error";
}

TEST_F(DevicePanelTest, ANinthKeyIsNotListed) {
  // Keys 0 to 8 are plugged; the count text reports all nine, but items stop at kMaxListedDevices,
  // and the last listed serial is key 7's.
  for (int n = 0; n < 9; ++n) Plug(KeyOf(n));
  DevicePoller poller(Core(CoreVariant::Tool));
  const auto listing = poller.Poll();
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->count_text.en, u"9 Devices Found");
  EXPECT_EQ(listing->items.size(), kMaxListedDevices);
  EXPECT_EQ(listing->serials.back(), u"10.27.44.7");
}

struct StateCase {
  const char* name;
  // Sets lock flags on the plugged key's firmware before it is selected; when null, the key keeps
  // its initial state.
  std::function<void(dedi::KeyFirmware&)> prepare;
  WorkingState state;
  const char16_t* panel;
  bool warns;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class WorkingStateTest : public DevicePanelTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(WorkingStateTest, StateTextsAndWarning) {
  auto key = Plug();
  if (GetParam().prepare) GetParam().prepare(*key);
  dedi::TclsHID& core = Core(CoreVariant::Tool);
  // A default KeySpec was plugged, so its serial selects that key.
  core.SelectDevice(KeySpec{}.serial);

  const DeviceStatus status = ReadDeviceStatus(StatusFlagTestOn(core));
  EXPECT_EQ(status.state, GetParam().state);
  EXPECT_EQ(TextsOf(status.state).panel.en, GetParam().panel);
  EXPECT_EQ(TextsOf(status.state).warning.has_value(), GetParam().warns);
}

// Disabled alone shows no warning. Blocked wins over Disabled and Crashed wins over Blocked, and
// only those last two warn.
INSTANTIATE_TEST_SUITE_P(
    States, WorkingStateTest,
    ::testing::Values(
        StateCase{"Active", nullptr, WorkingState::Active, u"Active", false},
        StateCase{"Disabled", [](dedi::KeyFirmware& k) { k.SetLockFlag(dedi::state_flag::kDisabled, true); },
                  WorkingState::Disabled, u"Disabled", false},
        StateCase{"Blocked",
                  [](dedi::KeyFirmware& k) {
                    k.SetLockFlag(dedi::state_flag::kDisabled, true);
                    k.SetLockFlag(dedi::state_flag::kBlocked, true);
                  },
                  WorkingState::Blocked, u"Blocked", true},
        StateCase{"CrashedWinsOverBlocked",
                  [](dedi::KeyFirmware& k) {
                    k.SetLockFlag(dedi::state_flag::kBlocked, true);
                    k.SetLockFlag(dedi::state_flag::kCrashed, true);
                  },
                  WorkingState::Crashed, u"Crashed", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DevicePanelTest, TicksFollowWhatTheKeyHolds) {
  Plug();
  dedi::TclsHID& core = Core(CoreVariant::Tool);
  core.SelectDevice(KeySpec{}.serial);
  // A freshly plugged key has none of the four items configured.
  EXPECT_EQ(ReadDeviceStatus(StatusFlagTestOn(core)).configured, (std::array<bool, 4>{false, false, false, false}));

  dedi::AdminArguments a;
  a.VID = dedi::testing::kVid;
  a.CurrPWD = dedi::testing::kZeroPwd;
  a.AdminPWD = dedi::testing::kAdminPwd;
  a.PID = u"1.2.3.4";
  dedi::AdminCommands commands(core);
  // Sets the administrator password, which is why the next command must log in with it instead of
  // the all-zero one.
  commands.WriteAdminPWD(a);
  a.CurrPWD = a.AdminPWD;
  commands.WritePID(a);
  // Both writes must succeed, or the tick check below would not test what the key holds.
  ASSERT_EQ(core.LastError(), 0);
  // Lines in order: administrator password, developer password, product identity, main key.
  EXPECT_EQ(ReadDeviceStatus(StatusFlagTestOn(core)).configured, (std::array<bool, 4>{true, false, true, false}));
}

TEST_F(DevicePanelTest, NothingSelectedReadsUnknownWithCrosses) {
  Plug();
  // No SelectDevice call, so there is nothing to read: the state is Unknown and every tick is
  // false.
  const DeviceStatus status = ReadDeviceStatus(StatusFlagTestOn(Core(CoreVariant::Tool)));
  EXPECT_EQ(status.state, WorkingState::Unknown);
  EXPECT_EQ(status.configured, (std::array<bool, 4>{}));
  EXPECT_EQ(TextsOf(status.state).hint.en, u"Unknown Working Status");
}

}  // namespace
}  // namespace keywright

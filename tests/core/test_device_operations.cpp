// SPDX-License-Identifier: Apache-2.0
// Every device operation end to end through real scrambling against a
// virtual key, and what each sends.
#include <gtest/gtest.h>

#include "dedi/ConvertorUnit.h"
#include "dedi/admin_commands.h"
#include "virtual_keys.h"

namespace dedi::testing {
namespace {

using namespace std::chrono_literals;
using OperationsTest = VirtualKeysTest;

// One recorded report reduced to the four fields the block tests compare.
struct SentRequest {
  std::uint8_t id;
  std::uint8_t command;
  std::uint16_t address;
  std::uint8_t count;  // R[24] of reads, R[34] of writes
};

// Decodes each recorded request. The address is read little-endian from bytes 22 and 23, and the
// count comes from byte 34 for id 4 and byte 24 otherwise. TakeRecorded empties what was recorded,
// while recording itself continues.
std::vector<SentRequest> Sent(VirtualKeyBus& bus) {
  std::vector<SentRequest> sent;
  for (const RecordedRequest& r : bus.TakeRecorded()) {
    const auto& b = r.request;
    sent.push_back({b[0], b[1], static_cast<std::uint16_t>(b[22] | (b[23] << 8)),
                    b[0] == 4 ? b[34] : b[24]});
  }
  return sent;
}

// Lets EXPECT_EQ compare vectors of SentRequest.
bool operator==(const SentRequest& a, const SentRequest& b) {
  return a.id == b.id && a.command == b.command && a.address == b.address && a.count == b.count;
}

// A 4096-byte key reports its size as a number and as text. GetDeviceReady sends one short report
// and resets LastError to 0.
TEST_F(OperationsTest, MemorySizeAndReadiness) {
  TclsHID& core = SelectedCore({.memory = 4096});
  EXPECT_EQ(core.GetMemorySize(), 4096);
  EXPECT_EQ(core.LastError(), 0);
  EXPECT_EQ(core.GetMemorySizeEx(), u"4096 Bytes (Ansi only)");
  // A stale error is set first, so the query itself must clear it.
  core.SetLastError(5);
  bus_->StartRecording();
  core.GetDeviceReady();
  EXPECT_EQ(core.LastError(), 0);
  const auto recorded = bus_->TakeRecorded();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].length, 3u) << "a request of id 1 travels as three bytes";
  EXPECT_EQ(recorded[0].request[1], 0x3F);
}

// A stored byte reads back both as a number and as its code-page character, 0xE9 giving U+00E9. An
// empty character fails with 16.
TEST_F(OperationsTest, BytesAndCharactersRoundTrip) {
  TclsHID& core = SelectedCore();
  core.SetDataByte(kVid, kZeroPwd, 7, 0xE9);
  ASSERT_EQ(core.LastError(), 0);
  EXPECT_EQ(core.GetDataByte(kVid, kZeroPwd, 7), 0xE9);
  EXPECT_EQ(core.GetDataChar(kVid, kZeroPwd, 7), u"\u00E9");

  core.SetDataChar(kVid, kZeroPwd, 8, u"\u06A9");
  EXPECT_EQ(core.GetDataByte(kVid, kZeroPwd, 8), 0xA9) << "only the low byte is stored";

  core.SetDataChar(kVid, kZeroPwd, 9, u"");
  EXPECT_EQ(core.LastError(), 16);
}

// Reads go out as id 3, command 0x40, with at most sixteen bytes per report and the address
// advancing by sixteen. Seventeen bytes, for example, are read as 16 at address 100 and then 1 at
// address 116.
TEST_F(OperationsTest, BlockReadsAreCutIntoSixteenByteReports) {
  TclsHID& core = SelectedCore();
  // Fills forty known characters from address 100 onwards so that every read length can be
  // checked.
  core.SetDataBlockStr(kVid, kZeroPwd, 100, 40, u"abcdefghijklmnopqrstuvwxyz0123456789ABCD", u"");
  struct Case {
    std::uint16_t len;
    std::vector<SentRequest> sent;
  } cases[] = {
      {17, {{3, 0x40, 100, 16}, {3, 0x40, 116, 1}}},
      {32, {{3, 0x40, 100, 16}, {3, 0x40, 116, 16}}},
      {16, {{3, 0x40, 100, 16}}},
      {1, {{3, 0x40, 100, 1}}},
  };
  for (const Case& c : cases) {
    bus_->StartRecording();
    const auto text = core.GetDataBlockStr(kVid, kZeroPwd, 100, c.len);
    EXPECT_EQ(core.LastError(), 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::u16string(u"abcdefghijklmnopqrstuvwxyz0123456789ABCD").substr(0, c.len));
    EXPECT_EQ(Sent(*bus_), c.sent) << c.len;
  }
  // The bytes of 'a', 'b', 'c' read as hex.
  EXPECT_EQ(core.GetDataHexBlock(kVid, kZeroPwd, 100, 3), u"616263");
}

// Writes go out as id 4, command 0x41, with at most ten bytes per report. Twenty-five bytes from
// address 50 go as 10, 10 and 5 at addresses 50, 60 and 70, with the text "x" padded to DataLen.
TEST_F(OperationsTest, BlockWritesAreCutIntoTenByteReports) {
  TclsHID& core = SelectedCore();
  struct Case {
    std::uint16_t len;
    std::vector<SentRequest> sent;
  } cases[] = {
      {25, {{4, 0x41, 50, 10}, {4, 0x41, 60, 10}, {4, 0x41, 70, 5}}},
      {20, {{4, 0x41, 50, 10}, {4, 0x41, 60, 10}}},
      {3, {{4, 0x41, 50, 3}}},
  };
  for (const Case& c : cases) {
    bus_->StartRecording();
    core.SetDataBlockStr(kVid, kZeroPwd, 50, c.len, u"x", u"");
    EXPECT_EQ(core.LastError(), 0);
    EXPECT_EQ(Sent(*bus_), c.sent) << c.len;
  }
}

// A short text is padded with the given fill character, or with spaces when the fill is empty. Hex
// blocks are padded with zero bytes.
TEST_F(OperationsTest, ShortBlockTextsArePadded) {
  TclsHID& core = SelectedCore();
  core.SetDataBlockStr(kVid, kZeroPwd, 0, 4, u"AB", u"*");
  EXPECT_EQ(core.GetDataBlockStr(kVid, kZeroPwd, 0, 4), u"AB**");
  core.SetDataBlockStr(kVid, kZeroPwd, 0, 4, u"AB", u"");
  EXPECT_EQ(core.GetDataBlockStr(kVid, kZeroPwd, 0, 4), u"AB  ");
  core.SetDataBlockStr(kVid, kZeroPwd, 0, 2, u"XYZ", u"");
  EXPECT_EQ(core.GetDataBlockStr(kVid, kZeroPwd, 0, 4), u"XY  ") << "characters past DataLen are ignored";

  core.SetDataHexBlock(kVid, kZeroPwd, 0, 4, u"0A0b");
  EXPECT_EQ(core.GetDataHexBlock(kVid, kZeroPwd, 0, 4), u"0A0B0000");
  core.SetDataHexBlock(kVid, kZeroPwd, 0, 2, u"123");
  EXPECT_EQ(core.GetDataHexBlock(kVid, kZeroPwd, 0, 2), u"1230") << "a lone digit is paired with 0";
}

// A separator inside the hex text gives 2 before any report is sent.
TEST_F(OperationsTest, HexBlockWithASeparatorStopsBeforeSending) {
  TclsHID& core = SelectedCore();
  bus_->StartRecording();
  core.SetDataHexBlock(kVid, kZeroPwd, 0, 2, u"0A-0B");
  EXPECT_EQ(core.LastError(), 2);
  EXPECT_TRUE(bus_->TakeRecorded().empty());

  // A bad pair in the second report leaves the first one written.
  core.SetDataHexBlock(kVid, kZeroPwd, 0, 12, u"0102030405060708090AZZ00");
  EXPECT_EQ(core.LastError(), 2);
  // The earlier TakeRecorded call emptied the recording, so only this write's report is seen.
  EXPECT_EQ(bus_->TakeRecorded().size(), 1u);
  EXPECT_EQ(core.GetDataHexBlock(kVid, kZeroPwd, 0, 11), u"0102030405060708090A20");
}

// Each failure leaves a nullopt result and its own cause: 3 for a failed read, 12 for a wrong
// password, and 4 because 390 + 20 exceeds the 400-byte memory.
TEST_F(OperationsTest, FailedReadsLeaveTheResultAndReportTheCause) {
  TclsHID& core = SelectedCore();
  bus_->FailNextRead(u"0A1B2C3D");
  EXPECT_EQ(core.GetDataBlockStr(kVid, kZeroPwd, 0, 20), std::nullopt);
  EXPECT_EQ(core.LastError(), 3);

  EXPECT_EQ(core.GetDataBlockStr(kVid, u"1.1.1.1", 0, 4), std::nullopt);
  EXPECT_EQ(core.LastError(), 12);

  EXPECT_EQ(core.GetDataBlockStr(kVid, kZeroPwd, 390, 20), std::nullopt) << "past the end of the memory";
  EXPECT_EQ(core.LastError(), 4);

  bus_->FailNextRead(u"0A1B2C3D");
  // A failed single-byte read returns 255, and a failed character read returns an empty text.
  EXPECT_EQ(core.GetDataByte(kVid, kZeroPwd, 0), 255);
  EXPECT_EQ(core.LastError(), 3);
  bus_->FailNextRead(u"0A1B2C3D");
  EXPECT_EQ(core.GetDataChar(kVid, kZeroPwd, 0), u"");
}

TEST_F(OperationsTest, StatusIsAnErrorNumberAndSuccessIsZero) {
  TclsHID& core = SelectedCore();
  core.GetDataByte(kVid, u"9.9", 0);
  EXPECT_EQ(core.LastError(), 12) << "a refused password answers 12";
  core.GetDataByte(kVid, kZeroPwd, 0);
  EXPECT_EQ(core.LastError(), 0) << "0x80 means success, never 128";
}

// A sixteen-digit hex serial shows as eight dotted bytes, and the brief form keeps the last four.
// Release 0x0902 reads as "9.2".
TEST_F(OperationsTest, IdentityQueries) {
  TclsHID& core = SelectedCore({.serial = u"0000000A0B0C0D0E", .release = 0x0902});
  EXPECT_EQ(core.GetSerial(), u"0.0.0.10.11.12.13.14");
  EXPECT_EQ(core.GetBriefSerial(), u"11.12.13.14");
  EXPECT_EQ(core.GetVersion(), u"9.2");
  EXPECT_EQ(core.LastError(), 0);
  EXPECT_EQ(core.GetMemorySize(), 400) << "a sixteen-digit serial scrambles with digits 9 to 16";

  // Once the key is unplugged, the queries fall back to zero texts with error 1.
  bus_->Unplug(u"0000000A0B0C0D0E");
  EXPECT_EQ(core.GetSerial(), u"0.0.0.0");
  EXPECT_EQ(core.LastError(), 1);
  EXPECT_EQ(core.GetVersion(), u"0.0");
}

// With an eight-digit serial, those first eight digits make the whole dotted serial.
TEST_F(OperationsTest, ServiceShowsTheFirstEightDigitsOfTheSerial) {
  TclsHID& core = SelectedCore({.serial = u"0A1B2C3D"}, CoreVariant::Service);
  EXPECT_EQ(core.GetSerial(), u"10.27.44.61");
  EXPECT_EQ(core.GetMemorySize(), 400);
}

// An unset product identity reads as zeros with 0. A wrong vendor id also gives zeros, but with
// 12.
TEST_F(OperationsTest, ProductIdentityStartsUnsetAndFailsToZeros) {
  TclsHID& core = SelectedCore();
  EXPECT_EQ(core.GetPid(kVid, kZeroPwd), u"0.0.0.0");
  EXPECT_EQ(core.LastError(), 0);
  EXPECT_EQ(core.GetPid(u"1.1.1.1", kZeroPwd), u"0.0.0.0");
  EXPECT_EQ(core.LastError(), 12);
}

// The library variant with a 100 ms timeout gives 8 while another holder owns the lock and sends
// nothing. It works again once the lock is released.
TEST_F(OperationsTest, BusyLockGivesError8AndSendsNothing) {
  Plug();
  core_ = std::make_unique<TclsHID>(std::make_unique<InProcessHidController>(bus_),
                                    Options(CoreVariant::Library, 100ms));
  TclsHID& core = *core_;
  // Selects the key by hand because this core was built outside SelectedCore.
  core.SelectDevice(u"0A1B2C3D");
  auto holder = OtherHolder();
  ASSERT_TRUE(holder->wait(1000ms));
  bus_->StartRecording();
  EXPECT_EQ(core.GetPid(kVid, kZeroPwd), u"0.0.0.0");
  EXPECT_EQ(core.LastError(), 8);
  core.GetDeviceStatus();
  EXPECT_EQ(core.LastError(), 8);
  EXPECT_TRUE(bus_->TakeRecorded().empty());
  holder->signal();
  core.GetDeviceStatus();
  EXPECT_EQ(core.LastError(), 0);
}

// The lock flags are set straight on the virtual key. Blocked outranks disabled (14 over 13), and
// crashed outranks disabled (19 over 13).
TEST_F(OperationsTest, DeviceStatusReportsTheMostSevereLockState) {
  auto key = Plug();
  TclsHID& core = Core();
  core.SelectDevice(u"0A1B2C3D");
  struct Case {
    std::vector<std::uint16_t> flags;
    std::uint8_t error;
  } cases[] = {
      {{}, 0},
      {{state_flag::kDisabled}, 13},
      {{state_flag::kDisabled, state_flag::kBlocked}, 14},
      {{state_flag::kCrashed, state_flag::kDisabled}, 19},
  };
  for (const Case& c : cases) {
    // Clears all three flags so that each case starts from none.
    for (const std::uint16_t flag : {state_flag::kDisabled, state_flag::kBlocked, state_flag::kCrashed}) {
      key->SetLockFlag(flag, false);
    }
    for (const std::uint16_t flag : c.flags) key->SetLockFlag(flag, true);
    core.GetDeviceStatus();
    EXPECT_EQ(core.LastError(), c.error);
  }
}

// Without a stored key, encryption gives 51. After WriteMainKey, encryption and decryption invert
// each other, and two repetitions send two reports.
TEST_F(OperationsTest, CipherRunsOnTheKeyAndRepeats) {
  TclsHID& core = SelectedCore();
  // The FIPS-197 example block and key.
  const std::u16string plain = u"0.17.34.51.68.85.102.119.136.153.170.187.204.221.238.255";
  const std::u16string cipher = u"105.196.224.216.106.123.4.48.216.205.183.128.112.180.197.90";
  EXPECT_EQ(core.GetEncryption(kVid, kZeroPwd, plain, 1), std::nullopt);
  EXPECT_EQ(core.LastError(), 51) << "no AES key stored yet";

  // Fills only the fields that WriteMainKey is given here.
  AdminArguments args;
  args.VID = kVid;
  args.CurrPWD = kZeroPwd;
  args.MainKEY = u"0.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15";
  AdminCommands(core).WriteMainKey(args);
  ASSERT_EQ(core.LastError(), 0);

  EXPECT_EQ(core.GetEncryption(kVid, kZeroPwd, plain, 1), cipher);
  EXPECT_EQ(core.GetDecryption(kVid, kZeroPwd, cipher, 1), plain);

  bus_->StartRecording();
  const auto twice = core.GetEncryption(kVid, kZeroPwd, plain, 2);
  const auto recorded = bus_->TakeRecorded();
  ASSERT_EQ(recorded.size(), 2u);
  std::array<std::uint8_t, 16> second_input{};
  // Bytes 22 to 37 of the second report are its sixteen-byte input.
  std::copy(recorded[1].request.begin() + 22, recorded[1].request.begin() + 38, second_input.begin());
  EXPECT_EQ(BytesToDotted(second_input), cipher) << "the second pass carries the first answer";
  EXPECT_EQ(core.GetDecryption(kVid, kZeroPwd, *twice, 2), plain);
}

// Repetition 0 sends nothing and returns the input padded with zeros to sixteen bytes.
TEST_F(OperationsTest, RepetitionZeroReturnsTheInputBlock) {
  TclsHID& core = SelectedCore();
  bus_->StartRecording();
  EXPECT_EQ(core.GetEncryption(kVid, kZeroPwd, u"1.2.3", 0), u"1.2.3.0.0.0.0.0.0.0.0.0.0.0.0.0");
  EXPECT_EQ(core.LastError(), 0);
  EXPECT_TRUE(bus_->TakeRecorded().empty());
}

// SetSecret needs the current secret: zeros at first, and a wrong one gives 18. ClearSecret with
// the current secret brings it back to zeros.
TEST_F(OperationsTest, SecretChangesOnlyWithTheCurrentOne) {
  TclsHID& core = SelectedCore();
  core.SetSecret(u"0.0.0.0", u"1.2.3.4");
  EXPECT_EQ(core.LastError(), 0);
  core.SetSecret(u"9.9.9.9", u"5.6.7.8");
  EXPECT_EQ(core.LastError(), 18);
  core.ClearSecret(u"1.2.3.4");
  EXPECT_EQ(core.LastError(), 0);
  core.SetSecret(u"0.0.0.0", u"4.4.4.4");
  EXPECT_EQ(core.LastError(), 0) << "the cleared secret is zero again";
}

// RequireSelection refuses with 132 when no key is selected. An operation called without it
// reaches the bus and fails with 1.
TEST_F(OperationsTest, NothingSelectedIsRefusedByTheGate) {
  Plug();
  TclsHID& core = Core();
  EXPECT_FALSE(core.RequireSelection());
  EXPECT_EQ(core.LastError(), 132);
  core.GetMemorySize();
  EXPECT_EQ(core.LastError(), 1) << "without the gate the frame finds no key";
}

}  // namespace
}  // namespace dedi::testing

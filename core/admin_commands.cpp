// SPDX-License-Identifier: Apache-2.0
// Commands that program a key: passwords, main key, product identity, data
// permission table, state bits, enable and reset.
#include "dedi/admin_commands.h"

#include <vector>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {
// Offset in the report where a command's value bytes start. Both CredentialedCommand and WriteEAT
// copy their payload here.
constexpr std::size_t kValueField = 22;
// Number of (size code, reader, writer) triples packed into five bytes. Only the first 15 of the
// 18 EAT words are read.
constexpr std::size_t kEatParts = 5;
}  // namespace

// Each triple becomes one byte: the size code in bits 0 to 3, the reader in bits 4 and 5 and the
// writer in bits 6 and 7, joined by addition. For example, size 3, reader 2 and writer 1 give 3 +
// 32 + 64 = 99.
std::array<std::uint8_t, 5> PackEat(const std::array<std::uint16_t, 18>& eat) {
  std::array<std::uint8_t, 5> packed{};
  for (std::size_t j = 0; j < kEatParts; ++j) {
    const unsigned size_code = eat[3 * j];
    const unsigned reader = eat[3 * j + 1];
    const unsigned writer = eat[3 * j + 2];
    packed[j] = static_cast<std::uint8_t>(size_code + (reader << 4) + (writer << 6));
  }
  return packed;
}

// Reverses PackEat, so byte 99 gives size 3, reader 2 and writer 1. The caller supplies five
// readable bytes and room for fifteen words.
void UnpackEat(const std::uint8_t* five_bytes, std::uint16_t* fifteen_words) {
  for (std::size_t j = 0; j < kEatParts; ++j) {
    const unsigned b = five_bytes[j];
    fifteen_words[3 * j] = static_cast<std::uint16_t>(b & 0x0Fu);
    fifteen_words[3 * j + 1] = static_cast<std::uint16_t>((b >> 4) & 3u);
    fifteen_words[3 * j + 2] = static_cast<std::uint16_t>(b >> 6);
  }
}

// Commands that need a selected key call this first. With no selection it records
// kNoDeviceSelected, and the command sends nothing.
bool AdminCommands::Gate() {
  if (core_.SelectedIndex() >= 0) return true;
  core_.SetLastError(err::kNoDeviceSelected);
  return false;
}

// `value` is dotted text of `value_size` bytes placed at R[22..]; an empty
// value_size sends the credentials alone.
void AdminCommands::CredentialedCommand(const AdminArguments& a, std::uint8_t command_byte, std::uint8_t request_id,
                                        std::u16string_view value, std::size_t value_size) {
  if (!Gate()) return;
  Credentials c;
  // ParseDottedBytes zero-fills this buffer before parsing. A value with fewer dotted items than
  // value_size is therefore padded with zeros, and extra items are dropped. With value_size 0,
  // nothing is copied into the report.
  std::vector<std::uint8_t> bytes(value_size);
  core_.RunFrame(
      TclsHID::SelectionCheck::Serial,
      [&] {
        c = Credentials::Parse(a.VID, a.CurrPWD);
        ParseDottedBytes(value, bytes);
        return true;
      },
      [&](DeviceFrame& f) {
        f.BeginRequest(command_byte);
        f.PutCredentials(c.vid, c.pwd);
        std::copy(bytes.begin(), bytes.end(), f.R.begin() + kValueField);
        // The status is taken only when the exchange succeeded.
        if (f.Exchange(request_id, 1)) f.TakeStatus();
      });
}

// Passwords and the main key carry 16 value bytes with request id 4. The product identity carries
// 4 bytes, and reset and enable carry none, all with request id 3.
void AdminCommands::WriteAdminPWD(const AdminArguments& a) {
  CredentialedCommand(a, command::kWriteAdminPassword, 4, a.AdminPWD, 16);
}
void AdminCommands::WriteDevPWD(const AdminArguments& a) {
  CredentialedCommand(a, command::kWriteDeveloperPassword, 4, a.DevPWD, 16);
}
void AdminCommands::WriteMainKey(const AdminArguments& a) {
  CredentialedCommand(a, command::kWriteMainKey, 4, a.MainKEY, 16);
}
void AdminCommands::WritePID(const AdminArguments& a) { CredentialedCommand(a, command::kWritePid, 3, a.PID, 4); }
void AdminCommands::ResetDevice(const AdminArguments& a) { CredentialedCommand(a, command::kResetDevice, 3, {}, 0); }
void AdminCommands::EnableDevice(const AdminArguments& a) {
  CredentialedCommand(a, command::kEnableDevice, 3, {}, 0);
}

void AdminCommands::WriteEAT(const AdminArguments& a) {
  if (!Gate()) return;
  Credentials c;
  // Packing happens before the frame, so only the credentials are parsed inside it.
  const std::array<std::uint8_t, 5> packed = PackEat(a.EAT);
  core_.RunFrame(
      TclsHID::SelectionCheck::Serial, [&] { return c = Credentials::Parse(a.VID, a.CurrPWD), true; },
      [&](DeviceFrame& f) {
        f.BeginRequest(command::kWriteEat);
        f.PutCredentials(c.vid, c.pwd);
        std::copy(packed.begin(), packed.end(), f.R.begin() + kValueField);
        if (f.Exchange(3, 1)) f.TakeStatus();
      });
}

void AdminCommands::ReadEAT(std::uint16_t* fifteen_words) {
  core_.RunFrame(TclsHID::SelectionCheck::Serial, nullptr, [&](DeviceFrame& f) {
    f.BeginRequest(command::kReadEat);
    // The packed bytes start at R[2]. The fifteen words are written only when both the exchange
    // and the status succeed; otherwise the caller's array keeps its contents.
    if (f.Exchange(1, 2) && f.TakeStatus()) UnpackEat(&f.R[2], fifteen_words);
  });
}

// The result is given only as an error code. kCodeIsSet means some bit of mask is set in the
// little-endian flag word made from R[2] and R[3]. For example, a mask of 0x0100 tests bit 0 of
// R[3].
void AdminCommands::TestStatusFlag(std::uint16_t mask) {
  if (!Gate()) return;
  core_.RunFrame(TclsHID::SelectionCheck::None, nullptr, [&](DeviceFrame& f) {
    f.BeginRequest(command::kInformation);
    // A key that does not answer looks like a key with no bit set.
    const bool answered = f.Exchange(1, 2);
    const unsigned flags = static_cast<unsigned>(f.R[2]) | (static_cast<unsigned>(f.R[3]) << 8u);
    f.Fail(answered && (flags & mask) ? err::kCodeIsSet : err::kCodeIsNotSet);
  });
}

}  // namespace dedi

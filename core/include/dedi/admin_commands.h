// SPDX-License-Identifier: Apache-2.0
// Administrative commands of the administration tool: passwords, main key,
// product identity and data permission table written to the selected key,
// the table read back, state bits tested, and enable and reset.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dedi/device_registry.h"

namespace dedi {

// What the commands need of the tool's working configuration: dotted texts
// and the permission table of 18 words (size code, reader level, writer
// level for each of the five parts; words 15 to 17 are not sent).
struct AdminArguments {
  std::u16string VID;
  std::u16string CurrPWD;
  std::u16string AdminPWD;
  std::u16string DevPWD;
  std::u16string PID;
  std::u16string MainKEY;
  std::array<std::uint16_t, 18> EAT{};
};

// Packs and unpacks the five table bytes of the wire.
std::array<std::uint8_t, 5> PackEat(const std::array<std::uint16_t, 18>& eat);
void UnpackEat(const std::uint8_t* five_bytes, std::uint16_t* fifteen_words);

class AdminCommands {
 public:
  explicit AdminCommands(TclsHID& core) : core_(core) {}

  void WriteAdminPWD(const AdminArguments& a);
  void WriteDevPWD(const AdminArguments& a);
  void WriteMainKey(const AdminArguments& a);
  void WritePID(const AdminArguments& a);
  void WriteEAT(const AdminArguments& a);
  void ReadEAT(std::uint16_t* fifteen_words);
  void TestStatusFlag(std::uint16_t mask);
  void ResetDevice(const AdminArguments& a);
  void EnableDevice(const AdminArguments& a);

 private:
  bool Gate();
  void CredentialedCommand(const AdminArguments& a, std::uint8_t command_byte, std::uint8_t request_id,
                           std::u16string_view value, std::size_t value_size);
  TclsHID& core_;
};

}  // namespace dedi

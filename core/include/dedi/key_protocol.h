// SPDX-License-Identifier: Apache-2.0
// The feature-report protocol shared by the host and the key: report ids and
// lengths, command bytes, status values and both scramblings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dedi {

inline constexpr std::uint16_t kTarskVendorId = 0x03EB;
inline constexpr std::uint16_t kProductIdStandard = 0x8AC8;
inline constexpr std::uint16_t kProductIdExtended = 0x8ACA;

inline constexpr std::size_t kReportBufferSize = 40;
using ReportBuffer = std::array<std::uint8_t, kReportBufferSize>;

// Transferred length of each report id, the id byte included; 0 = no such id.
inline constexpr std::array<std::size_t, 5> ReportLengthTable = {0, 3, 18, 27, 39};

inline constexpr std::size_t report_length(std::uint8_t report_id) {
  return report_id < ReportLengthTable.size() ? ReportLengthTable[report_id] : 0;
}

inline constexpr std::uint8_t kStatusSuccess = 0x80;

namespace command {
inline constexpr std::uint8_t kInformation = 0x3C;
inline constexpr std::uint8_t kReadiness = 0x3F;
inline constexpr std::uint8_t kRead = 0x40;
inline constexpr std::uint8_t kWrite = 0x41;
inline constexpr std::uint8_t kProductIdentity = 0x43;
inline constexpr std::uint8_t kEncrypt = 0x32;
inline constexpr std::uint8_t kDecrypt = 0x33;
inline constexpr std::uint8_t kSecret = 0x45;
inline constexpr std::uint8_t kWriteAdminPassword = 0x11;
inline constexpr std::uint8_t kWriteDeveloperPassword = 0x12;
inline constexpr std::uint8_t kWriteMainKey = 0x13;
inline constexpr std::uint8_t kWriteEat = 0x16;
inline constexpr std::uint8_t kResetDevice = 0x17;
inline constexpr std::uint8_t kEnableDevice = 0x1A;
inline constexpr std::uint8_t kWritePid = 0x1B;
inline constexpr std::uint8_t kReadEat = 0x3B;
}  // namespace command

// State word bits of the information answer (R[2] low byte, R[3] high byte).
namespace state_flag {
inline constexpr std::uint16_t kAdminPassword = 0x0004;
inline constexpr std::uint16_t kDeveloperPassword = 0x0008;
inline constexpr std::uint16_t kMainKey = 0x0010;
inline constexpr std::uint16_t kProductIdentity = 0x0020;
inline constexpr std::uint16_t kDisabled = 0x0100;
inline constexpr std::uint16_t kBlocked = 0x0400;
inline constexpr std::uint16_t kCrashed = 0x0800;
}  // namespace state_flag

// Which of the four key bytes K1..K4 each triple step uses; s1..s5 serve both
// directions, s6..s12 only requests. Host and key must agree on it.
inline constexpr std::array<std::uint8_t, 12> KeySelectorTable = {3, 1, 4, 2, 2, 4, 1, 3, 4, 2, 3, 1};

// K1..K4 from eight hexadecimal digits (either case); nullopt for anything else.
using ScrambleKey = std::array<std::uint8_t, 4>;
std::optional<ScrambleKey> scramble_key_from_digits(std::u16string_view eight_digits);

// Host side.
void ScrambleRequest(ReportBuffer& r, const ScrambleKey& k);
void UnscrambleAnswer(ReportBuffer& r, const ScrambleKey& k);

// Key side: the inverses of the two above.
void UnscrambleRequest(ReportBuffer& r, const ScrambleKey& k);
void ScrambleAnswer(ReportBuffer& r, const ScrambleKey& k);

}  // namespace dedi

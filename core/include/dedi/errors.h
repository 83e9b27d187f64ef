// SPDX-License-Identifier: Apache-2.0
// Error numbers and their English and Farsi texts.
#pragma once

#include <cstdint>
#include <string>

namespace dedi {

// Which copy of the texts a deliverable carries: they differ in which network
// errors they know and in the Farsi wording of message 12.
enum class ErrorTextTable {
  Library,  // native library and automation object: 29 and 30 unknown
  Service,  // sharing service and administration tool: 29 known, 30 unknown
  Client,   // network client: 29 and 30 known
};

namespace err {
inline constexpr std::uint8_t kOk = 0;
inline constexpr std::uint8_t kDeviceNotFound = 1;
inline constexpr std::uint8_t kInvalidParameters = 2;
inline constexpr std::uint8_t kUsbIo = 3;
inline constexpr std::uint8_t kIncorrectParameters = 4;
inline constexpr std::uint8_t kCodeIsSet = 5;
inline constexpr std::uint8_t kCodeIsNotSet = 6;
inline constexpr std::uint8_t kDeviceBusy = 8;
inline constexpr std::uint8_t kAccessDenied = 11;
inline constexpr std::uint8_t kInvalidVidOrPassword = 12;
inline constexpr std::uint8_t kDisabled = 13;
inline constexpr std::uint8_t kBlocked = 14;
inline constexpr std::uint8_t kUnknown = 16;
inline constexpr std::uint8_t kCommandNotSupported = 17;
inline constexpr std::uint8_t kSecretIncorrect = 18;
inline constexpr std::uint8_t kCrashed = 19;
inline constexpr std::uint8_t kNetClientAccepted = 21;
inline constexpr std::uint8_t kHidError = 28;
inline constexpr std::uint8_t kNotLoggedIn = 29;
inline constexpr std::uint8_t kServiceUnreachable = 30;
inline constexpr std::uint8_t kAesKeyNotSet = 51;
inline constexpr std::uint8_t kConfigFileType = 72;
inline constexpr std::uint8_t kConfigFileEncrypt = 73;
inline constexpr std::uint8_t kConfigFileSave = 74;
inline constexpr std::uint8_t kNoDeviceSelected = 132;
}  // namespace err

std::u16string ErrorTextEn(std::uint8_t number, ErrorTextTable table = ErrorTextTable::Library);
std::u16string ErrorTextFa(std::uint8_t number, ErrorTextTable table = ErrorTextTable::Library);

}  // namespace dedi

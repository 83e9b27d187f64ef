// SPDX-License-Identifier: Apache-2.0
// The working configuration of one key: what the wizard collects, what a
// configuration file holds and what the programming sequence writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace keywright {

// Six groups of three words: size code, reader level, writer level. Groups 1
// to 5 describe the data memory parts; group 6 rides along unused.
using EATarray = std::array<std::uint16_t, 18>;

inline constexpr std::size_t kEatGroupsUsed = 5;
inline constexpr std::size_t kDataBlockSize = 400;

// Longest texts the record keeps; longer values are cut.
inline constexpr std::size_t kShortDottedLength = 15;  // VID, PID
inline constexpr std::size_t kLongDottedLength = 63;   // passwords, main key

inline constexpr std::u16string_view kZeroQuad = u"0.0.0.0";
inline constexpr std::u16string_view kZeroSixteen = u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";

struct TokenDetail {
  std::u16string VID;
  std::u16string CurrPWD;
  std::u16string AdminPWD;
  std::u16string DevPWD;
  std::u16string PID;
  std::u16string MainKEY;
  std::u16string DataHEXStr;
  EATarray EAT{};
  bool RWProtect = false;

  friend bool operator==(const TokenDetail&, const TokenDetail&) = default;
};

// Every field to its default; group 6 of the table keeps its words.
void ResetConfig(TokenDetail& detail);

// Cuts a text to at most `length` characters.
std::u16string CutText(std::u16string_view text, std::size_t length);

}  // namespace keywright

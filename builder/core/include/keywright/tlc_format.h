// SPDX-License-Identifier: Apache-2.0
// Constants of the scrambled configuration file (".TLC"). Reader and writer
// both take them from here; changing the mask makes every existing file
// unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keywright::tlc {

// Marks the file as ours; stored after the body with each byte's nibbles swapped.
inline constexpr std::string_view kHeaderText =
    "#TarskFile;Dedi configuration template, lock programming tool; TarskHIDLOCK data#";
inline constexpr std::size_t kHeaderSize = 81;
static_assert(kHeaderText.size() == kHeaderSize);

// Trailer layout, offsets from its start.
inline constexpr std::size_t kPasswordAreaSize = 20;
inline constexpr std::size_t kSupervisorOffset = 0;
inline constexpr std::size_t kOperatorOffset = 20;
inline constexpr std::size_t kKeyOffset = 40;
inline constexpr std::size_t kKeyAreaSize = 100;
inline constexpr std::size_t kKeyLengthOffset = 140;
inline constexpr std::size_t kTrailerSize = 141;

// Everything after the body.
inline constexpr std::size_t kWrapperSize = kHeaderSize + kTrailerSize;

// Hides the key length byte.
inline constexpr std::uint8_t kKeyLengthMask = 0xA7;

// Key lengths the writer makes: a random draw, never shorter than the mixing text.
inline constexpr std::size_t kMinDrawnKeyLength = 10;
inline constexpr std::size_t kMaxKeyLength = 99;

// Mixed into every key the writer makes, so that even a poor random draw
// does not leave the key bytes plain. The reader never needs it.
inline constexpr std::string_view kKeyMixingText =
    "Keywright template scrambling: each key byte mixes this text with noise";
inline constexpr std::size_t kMinKeyLength = 71;
static_assert(kKeyMixingText.size() == kMinKeyLength);

}  // namespace keywright::tlc

// SPDX-License-Identifier: Apache-2.0
// Scrambling of a configuration document into a ".TLC" file: the scrambled
// body, the header and the trailer with the two file passwords and the key.
#pragma once

#include <QRandomGenerator>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keywright {

std::uint8_t SwapNibbles(std::uint8_t b);

// A fresh scrambling key, 71 to 99 bytes.
std::vector<std::uint8_t> MakeFileKey(QRandomGenerator& random);

// The password as the file stores it: the low byte of each of its first 20
// characters, zero bytes dropped. Two passwords match when these are equal.
std::u16string ReducePassword(std::u16string_view password);

// Body, header and trailer. `key` must hold 1 to 100 bytes.
std::vector<std::uint8_t> ScrambleConfig(std::span<const std::uint8_t> document, std::u16string_view supervisor,
                                         std::u16string_view op, std::span<const std::uint8_t> key);

struct UnscrambledConfig {
  std::vector<std::uint8_t> document;
  std::u16string supervisor_password;  // reduced form, see ReducePassword
  std::u16string operator_password;
};

// Nullopt when the bytes are not a scrambled configuration file: too short,
// header mismatch, or a key length that the trailer cannot hold.
std::optional<UnscrambledConfig> UnscrambleConfig(std::span<const std::uint8_t> file);

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
// The data permission page without widgets: five parts with a size, reader
// and writer level each and a sixth that takes the rest of the 400 bytes;
// where each part ends, the permission text, and the chart's slices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace keywright {

inline constexpr std::size_t kParts = 5;
inline constexpr unsigned kMemoryTotal = 400;
// Size box positions "16", "32", "64", "128", "256", "To End"; size code = position + 4.
inline constexpr int kSizePositions = 6;
inline constexpr int kSizeCodeOffset = 4;

// The item indexes chosen in the boxes of one part; nullopt = no item chosen.
struct PartChoice {
  std::optional<int> size;    // position in the size box
  std::optional<int> reader;  // level 0 everyone, 1 administrator, 2 developer or administrator
  std::optional<int> writer;

  friend bool operator==(const PartChoice&, const PartChoice&) = default;
};
using PartChoices = std::array<PartChoice, kParts>;

// The choices of the page after it applied its language: every part 16
// bytes, reader and writer level 2.
PartChoices DefaultPartChoices();

// Bytes of a size box position (16 .. 256, 512 for "To End"); 0 for no such position.
unsigned SizeInBytes(int position);

struct Boundaries {
  // Label k (0..6): end of part k, or nullopt ("--") when the part does not
  // exist; label 0 is always 0.
  std::array<std::optional<unsigned>, 7> ends{};
  unsigned part6_size = 0;  // txtSizeEx

  std::u16string LabelText(std::size_t k) const;
};

// A part without a chosen size counts as 0 bytes.
Boundaries CalculateBoundaries(const PartChoices& choices);

// Fifteen numbers: size code, reader, writer of each part, joined by ".".
std::u16string BuildPermissionText(const PartChoices& choices);

// The page's boxes from the configuration's permission text: value 3j-2
// minus 4 selects the size of part j, values 3j-1 and 3j its levels. An
// empty text (a file opened with operator rights) chooses nothing.
PartChoices ChoicesFromPermissionText(std::u16string_view text);

// The boxes from the fifteen words ReadEAT gives.
PartChoices ChoicesFromKeyTable(const std::array<std::uint16_t, 15>& words);

struct ChartSlice {
  std::u16string label;  // "1(R:2,W:2)"
  unsigned bytes;

  friend bool operator==(const ChartSlice&, const ChartSlice&) = default;
};

// One slice per existing part, sized by its boundaries.
std::vector<ChartSlice> ChartSlices(const PartChoices& choices, const Boundaries& boundaries);

}  // namespace keywright

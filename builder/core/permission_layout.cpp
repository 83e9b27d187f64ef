// SPDX-License-Identifier: Apache-2.0
#include "keywright/permission_layout.h"

#include <string>

#include "dedi/ConvertorUnit.h"

namespace keywright {

namespace {

// Reader and writer levels are valid only as 0, 1 or 2.
constexpr int kLevels = 3;
constexpr int kDefaultLevel = 2;
// Part 6 has no boxes of its own to choose; its level boxes stay at the default.
constexpr int kPart6Level = kDefaultLevel;

std::u16string Number(long long value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

// A value outside 0 to count-1 becomes nullopt, so a bad stored value shows as no choice rather
// than a wrong one.
std::optional<int> InRange(int value, int count) {
  if (value < 0 || value >= count) return std::nullopt;
  return value;
}

// Stored size codes are exponents shifted by kSizeCodeOffset. Subtracting the offset gives the
// size position.
PartChoice ChoiceOf(int size_code, int reader, int writer) {
  return {InRange(size_code - kSizeCodeOffset, kSizePositions), InRange(reader, kLevels), InRange(writer, kLevels)};
}

// A missing level is written as -1.
std::u16string LevelText(const std::optional<int>& level) { return Number(level.value_or(-1)); }

}  // namespace

// Every part starts at size position 0 with both levels at the default.
PartChoices DefaultPartChoices() {
  PartChoices choices;
  choices.fill({0, kDefaultLevel, kDefaultLevel});
  return choices;
}

// Position p gives 2 to the power of (p + kSizeCodeOffset) bytes, so position 0 gives 1 <<
// kSizeCodeOffset. An out-of-range position gives 0.
unsigned SizeInBytes(int position) {
  if (position < 0 || position >= kSizePositions) return 0;
  return 1u << static_cast<unsigned>(position + kSizeCodeOffset);
}

std::u16string Boundaries::LabelText(std::size_t k) const { return ends[k] ? Number(*ends[k]) : u"--"; }

// ends[k] is the running end offset of part k. The first end that reaches kMemoryTotal is clamped
// to it and the function returns, leaving later ends empty. What the parts leave unused becomes
// part 6.
Boundaries CalculateBoundaries(const PartChoices& choices) {
  std::array<unsigned, kParts> sizes{};
  unsigned sum = 0;
  for (std::size_t k = 0; k < kParts; ++k) {
    sizes[k] = choices[k].size ? SizeInBytes(*choices[k].size) : 0;
    sum += sizes[k];
  }

  Boundaries result;
  // Part 6 gets whatever memory the chosen parts leave over, or zero when they fill it.
  result.part6_size = sum < kMemoryTotal ? kMemoryTotal - sum : 0;
  result.ends[0] = 0;
  unsigned end = 0;
  for (std::size_t k = 1; k <= kParts; ++k) {
    end += sizes[k - 1];
    if (end >= kMemoryTotal) {
      result.ends[k] = kMemoryTotal;
      return result;
    }
    result.ends[k] = end;
  }
  result.ends[6] = end + result.part6_size;
  return result;
}

// Writes dot-joined triples of size code, reader and writer. A missing size is written as
// kSizeCodeOffset - 1 and a missing level as -1.
std::u16string BuildPermissionText(const PartChoices& choices) {
  std::u16string text;
  for (const PartChoice& part : choices) {
    if (!text.empty()) text += u'.';
    text += Number(part.size.value_or(-1) + kSizeCodeOffset) + u'.' + LevelText(part.reader) + u'.' +
            LevelText(part.writer);
  }
  return text;
}

PartChoices ChoicesFromPermissionText(std::u16string_view text) {
  PartChoices choices{};
  // Empty text gives choices with nothing chosen, not DefaultPartChoices.
  if (text.empty()) return choices;
  std::array<std::uint8_t, 3 * kParts> values{};
  dedi::ParseDottedBytes(text, values);
  // Values start at zero, so any parsed value left unfilled is read as zero.
  for (std::size_t j = 0; j < kParts; ++j) choices[j] = ChoiceOf(values[3 * j], values[3 * j + 1], values[3 * j + 2]);
  return choices;
}

PartChoices ChoicesFromKeyTable(const std::array<std::uint16_t, 15>& words) {
  PartChoices choices{};
  for (std::size_t j = 0; j < kParts; ++j) choices[j] = ChoiceOf(words[3 * j], words[3 * j + 1], words[3 * j + 2]);
  return choices;
}

// Each slice covers the difference between consecutive ends, so a clamped part shows only what
// fits. The loop stops at the first empty end. The last slice, part 6, always uses the default
// level for both reader and writer.
std::vector<ChartSlice> ChartSlices(const PartChoices& choices, const Boundaries& boundaries) {
  std::vector<ChartSlice> slices;
  unsigned previous_end = 0;
  for (std::size_t k = 1; k <= kParts + 1 && boundaries.ends[k]; ++k) {
    const int reader = k <= kParts ? choices[k - 1].reader.value_or(-1) : kPart6Level;
    const int writer = k <= kParts ? choices[k - 1].writer.value_or(-1) : kPart6Level;
    slices.push_back({Number(static_cast<long long>(k)) + u"(R:" + Number(reader) + u",W:" + Number(writer) + u")",
                      *boundaries.ends[k] - previous_end});
    previous_end = *boundaries.ends[k];
  }
  return slices;
}

}  // namespace keywright

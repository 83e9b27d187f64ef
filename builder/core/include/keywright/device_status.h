// SPDX-License-Identifier: Apache-2.0
// The state of the selected key as the device panel shows it: a tick or a
// cross for each configured item, and the working state with its status
// bar text, its hint and, for the two states only the maker can repair, a
// warning. A disabled key asks for the reset and enable dialog instead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "dedi/device_registry.h"
#include "keywright/text_pair.h"

namespace keywright {

// Runs TestStatusFlag with the mask on the selected key and gives the error
// number it left: 5 bit set, 6 bit clear, anything else a failed test.
using StatusFlagTest = std::function<std::uint8_t(std::uint16_t mask)>;

// TestStatusFlag of the tool's core on whatever key is selected.
StatusFlagTest StatusFlagTestOn(dedi::TclsHID& core);

inline constexpr std::size_t kStatusLines = 4;

struct StatusLine {
  std::uint16_t bit;
  TextPair caption;
  TextPair hint;
};

// Administrator password, developer password, product identity, main key.
const std::array<StatusLine, kStatusLines>& StatusLines();

enum class WorkingState { Crashed, Blocked, Disabled, Active, Unknown };

struct WorkingStateTexts {
  TextPair panel;                  // status bar panel 2
  TextPair hint;                   // status bar hint
  std::optional<TextPair> warning; // warning box each time the state is read
};

const WorkingStateTexts& TextsOf(WorkingState state);

struct DeviceStatus {
  std::array<bool, kStatusLines> configured{};  // tick (true) or cross per line
  WorkingState state = WorkingState::Unknown;
};

// The four item tests, then the working state: crashed, blocked and
// disabled in this order, first match wins; active only when the last test
// answered "clear", unknown when it failed.
DeviceStatus ReadDeviceStatus(const StatusFlagTest& test);

// The panel's texts with no key selected.
extern const TextPair kNoSelectedDeviceHint;
inline constexpr std::u16string_view kNoValue = u"--";

// Panel 1: the selected key's version.
TextPair VersionPanelText(std::u16string_view version);

}  // namespace keywright

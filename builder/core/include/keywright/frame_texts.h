// SPDX-License-Identifier: Apache-2.0
// Texts the window shows per wizard frame: the title, the relabelled
// password page, the progress counter, and the help page of each frame.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keywright/action_flow.h"
#include "keywright/text_pair.h"

namespace keywright {

// Nullopt for the start screen, the end frames and the chart, which keep
// the title they found.
std::optional<TextPair> FrameTitle(FrameType frame);

// Status bar activity while the mode page shows.
extern const TextPair kModeSelectionActivity;

// The one password page serves four frames with its own labels.
struct PasswordPageLabels {
  TextPair label1;
  TextPair label2;
};
std::optional<PasswordPageLabels> PasswordLabelsFor(FrameType frame);

// "Level N of M".
TextPair LevelText(unsigned level, unsigned count);

// Help page name of a frame ("MainAES"); nullopt for the chart, where the
// help pane stays on the page it shows.
std::optional<QString> HelpPageName(FrameType frame);
// folder/<name>Fa.htm or folder/<name>En.htm.
std::optional<QString> HelpPagePath(const QString& help_folder, FrameType frame, bool farsi);

}  // namespace keywright

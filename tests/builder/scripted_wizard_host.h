// SPDX-License-Identifier: Apache-2.0
// A wizard host that records what the engine asks of the window and lets a
// test choose the mode, the save options and which actions refuse.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "keywright/action_flow.h"

namespace keywright::testing {

class ScriptedWizardHost : public WizardHost {
 public:
  std::optional<WizardMode> chosen_mode;
  SaveOptions save_options;
  std::map<StepAction, bool> refusing;  // actions that return false

  std::vector<StepAction> ran;
  std::vector<FrameType> shown;
  std::vector<WizardMode> started;
  std::vector<TextPair> messages;
  int prefills = 0;

  std::optional<WizardMode> ChosenMode() override { return chosen_mode; }
  SaveOptions CurrentSaveOptions() override { return save_options; }
  void StartMode(WizardMode mode) override { started.push_back(mode); }
  void PrefillSaveFileName() override { ++prefills; }
  bool RunAction(StepAction action) override {
    ran.push_back(action);
    return !refusing.contains(action);
  }
  void ShowMessage(MessageKind, const TextPair& text) override { messages.push_back(text); }
  void ShowFrame(FrameType frame) override { shown.push_back(frame); }
};

}  // namespace keywright::testing

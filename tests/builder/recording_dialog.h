// SPDX-License-Identifier: Apache-2.0
// A UserDialog that records what the administrator would see and answers
// every question with `answer`.
#pragma once

#include <vector>

#include "keywright/step_actions.h"

namespace keywright::testing {

class RecordingDialog : public UserDialog {
 public:
  struct Shown {
    MessageKind kind;
    TextPair text;
  };
  std::vector<Shown> shown;
  std::vector<TextPair> asked;
  std::vector<TextPair> confirmed;  // questions whose default answer is No
  std::vector<TextPair> activity;
  bool answer = true;

  void Show(MessageKind kind, const TextPair& text) override { shown.push_back({kind, text}); }
  bool Ask(const TextPair& question) override {
    asked.push_back(question);
    return answer;
  }
  bool Confirm(const TextPair& question) override {
    confirmed.push_back(question);
    return answer;
  }
  void SetActivity(const TextPair& text) override { activity.push_back(text); }
};

}  // namespace keywright::testing

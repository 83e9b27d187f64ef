// SPDX-License-Identifier: Apache-2.0
// The four kinds of message box and the plain one, in the language of the
// run; the status bar's activity text goes to the window.
#pragma once

#include <QString>

#include <functional>

#include "keywright/step_actions.h"

class QWidget;

namespace keywright::gui {

class MessageBoxes final : public UserDialog {
 public:
  MessageBoxes(QWidget* parent, bool farsi, std::function<void(const TextPair&)> set_activity)
      : parent_(parent), farsi_(farsi), set_activity_(std::move(set_activity)) {}

  void Show(MessageKind kind, const TextPair& text) override;
  bool Ask(const TextPair& question) override;
  bool Confirm(const TextPair& question) override;
  void SetActivity(const TextPair& text) override { set_activity_(text); }

  // A box without an icon, for texts that need no kind.
  void Plain(const QString& text);

  bool Farsi() const { return farsi_; }

 private:
  int Run(MessageKind kind, const QString& text, bool plain, bool yes_default = true);

  QWidget* parent_;
  bool farsi_;
  std::function<void(const TextPair&)> set_activity_;
};

}  // namespace keywright::gui

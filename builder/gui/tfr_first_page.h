// SPDX-License-Identifier: Apache-2.0
// The mode page: the four wizard modes and the way to the reset and enable dialog.
#pragma once

#include <optional>

#include "keywright/action_flow.h"
#include "wizard_frame.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace keywright::gui {

class TfrFirstPage : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrFirstPage(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;

  // The first mode chosen, in the order of the buttons.
  std::optional<WizardMode> chosenMode() const;
  void choose(WizardMode mode);

 signals:
  void resetEnableRequested();

 private:
  QButtonGroup* modes_;
  QRadioButton* rdoCreateTLC_;
  QRadioButton* rdoModifyTLC_;
  QRadioButton* rdoWrite_;
  QRadioButton* rdoManual_;
  QPushButton* sbtResetFa_;
  QPushButton* sbtResetEn_;
};

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
// How a modified file is saved: over the opened file or as a new one, with
// its old passwords or new ones.
#pragma once

#include "keywright/action_flow.h"
#include "wizard_frame.h"

class QCheckBox;
class QRadioButton;

namespace keywright::gui {

class TfrSaveMode : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrSaveMode(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;

  SaveOptions options() const;
  bool overwriteChosen() const;

 private:
  QRadioButton* rdoOverwrite_;
  QRadioButton* rdoSaveAs_;
  QCheckBox* chkProtectPWD_;
};

}  // namespace keywright::gui

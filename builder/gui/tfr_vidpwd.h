// SPDX-License-Identifier: Apache-2.0
// Vendor code and current administrator password; also embedded in the
// reset and enable dialog.
#pragma once

#include <string>

#include "wizard_frame.h"

class QLabel;
class QLineEdit;

namespace keywright::gui {

class ClickableLabel;
class DottedEdit;

class TfrVIDPWD : public WizardFrame {
  Q_OBJECT

 public:
  // `preset_vid`: what a click on the vendor code label puts into the box.
  TfrVIDPWD(std::u16string preset_vid, QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;

  DottedEdit* medVID() const { return medVID_; }
  QLineEdit* txtCurrPWD() const { return txtCurrPWD_; }

 private:
  void putPresetVid();

  std::u16string preset_vid_;
  DottedEdit* medVID_;
  QLineEdit* txtCurrPWD_;
  ClickableLabel* lblEn1_;
  ClickableLabel* lblFa1_;
  QLabel* lblEn2_;
  QLabel* lblFa2_;
};

}  // namespace keywright::gui

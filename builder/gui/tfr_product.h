// SPDX-License-Identifier: Apache-2.0
// The product identity page.
#pragma once

#include "wizard_frame.h"

class QLabel;
class QPushButton;

namespace keywright::gui {

class DottedEdit;

class TfrProduct : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrProduct(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;
  // Set and Clear act on the key at once: manual mode only.
  void showKeyButtons(bool farsi, bool shown);

  DottedEdit* medPID() const { return medPID_; }

 signals:
  void setRequested();

 private:
  DottedEdit* medPID_;
  QLabel* lblEn1_;
  QLabel* lblFa1_;
  QPushButton* btnSetEn_;
  QPushButton* btnSetFa_;
  QPushButton* btnResetEn_;
  QPushButton* btnResetFa_;
};

}  // namespace keywright::gui

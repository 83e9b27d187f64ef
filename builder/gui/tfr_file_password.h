// SPDX-License-Identifier: Apache-2.0
// The password that opens a configuration file, and which access levels it may give.
#pragma once

#include "wizard_frame.h"

class QLabel;
class QLineEdit;

namespace keywright::gui {

class TfrFilePassword : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrFilePassword(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;
  // The operator level opens a file only for programming keys.
  void showOperatorLevel(bool shown);

  QLineEdit* txtFilePWD() const { return txtFilePWD_; }

 private:
  QLineEdit* txtFilePWD_;
  QLabel* lblEn_;
  QLabel* lblFa_;
  QLabel* lblSuper_;
  QLabel* lblOperator_;
};

}  // namespace keywright::gui

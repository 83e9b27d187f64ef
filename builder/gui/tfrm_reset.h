// SPDX-License-Identifier: Apache-2.0
// The reset and enable dialog: a disabled key enabled again, or a key reset
// to its factory settings, with the vendor code and administrator password
// typed into it.
#pragma once

#include <QDialog>

#include <string>

#include "keywright/reset_enable.h"

class QLabel;
class QPushButton;

namespace keywright::gui {

class TfrVIDPWD;

class TfrmReset : public QDialog {
  Q_OBJECT

 public:
  TfrmReset(dedi::TclsHID& core, UserDialog& dialog, const PasswordCodePage& code_page, std::u16string preset_vid,
            QWidget* parent = nullptr);

  void lFarsi();
  void lEnglish();
  void applyLanguage(bool farsi);
  // Empty boxes, then modal.
  int showModal();

  // Every close asks first while the key is still disabled.
  void done(int result) override;

 private:
  void press(ResetEnableCommand command);

  ResetEnable logic_;
  TfrVIDPWD* TfrVIDPWD1_;
  QLabel* lblTitle_;
  QLabel* lblComm_;
  QLabel* lblComm2_;
  QPushButton* btnReset_;
  QPushButton* btnEnable_;
  QPushButton* btnCancel_;
};

}  // namespace keywright::gui

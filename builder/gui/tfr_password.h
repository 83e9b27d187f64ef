// SPDX-License-Identifier: Apache-2.0
// The one password page with a confirmation box, relabelled for the
// administrator, developer, file supervisor and file operator passwords.
#pragma once

#include <cstdint>

#include "keywright/frame_texts.h"
#include "wizard_frame.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace keywright::gui {

class TfrPassword : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrPassword(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;

  void relabel(const PasswordPageLabels& labels);
  void setBoxes(const QString& text);
  // Set and Clear act on the key at once: manual mode only.
  void showKeyButtons(bool farsi, bool shown);

  QLineEdit* txtPWD1() const { return txtPWD1_; }
  QLineEdit* txtPWD2() const { return txtPWD2_; }

  // 1 administrator, 2 developer; the file password pages leave it alone.
  std::uint8_t AccessLevel = 1;

 signals:
  void setRequested();

 private:
  QLineEdit* txtPWD1_;
  QLineEdit* txtPWD2_;
  QLabel* lblEn1_;
  QLabel* lblEn2_;
  QLabel* lblFa1_;
  QLabel* lblFa2_;
  QPushButton* btnSetEn_;
  QPushButton* btnSetFa_;
  QPushButton* btnResetEn_;
  QPushButton* btnResetFa_;
};

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
// The main AES key page: sixteen byte values, a random key, clear.
#pragma once

#include "wizard_frame.h"

class QLabel;
class QPushButton;

namespace keywright::gui {

class DottedEdit;

class TfrAESKey : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrAESKey(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;
  // Set acts on the key at once: manual mode only. Random and Clear stay.
  void showSetButton(bool farsi, bool shown);

  DottedEdit* medKey() const { return medKey_; }

 signals:
  void setRequested();

 private:
  void showCopy(bool farsi);

  DottedEdit* medKey_;
  QLabel* lblEn1_;
  QLabel* lblFa1_;
  QPushButton* btnRndEn_;
  QPushButton* btnRndFa_;
  QPushButton* btnResetEn_;
  QPushButton* btnResetFa_;
  QPushButton* btnSetEn_;
  QPushButton* btnSetFa_;
};

}  // namespace keywright::gui

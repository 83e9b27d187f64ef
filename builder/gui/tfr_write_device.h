// SPDX-License-Identifier: Apache-2.0
// The write page: programs the selected key from the opened file, one run
// per press, showing each step.
#pragma once

#include <cstdint>

#include "keywright/text_pair.h"
#include "wizard_frame.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace keywright::gui {

class TfrWriteDevice : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrWriteDevice(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;

  // The step total of the next run (LevelC); set when the page applies its language.
  void setLevelC(std::uint8_t level_count) { LevelC = level_count; }
  // The serial of the selected key ("--" with none); the page names the key a press of Write programs.
  void showSerial(const QString& serial);
  void startRun(const QString& serial);
  void showStep(std::uint8_t level, const TextPair& text);
  // The run has finished: its text beside the last level it announced, the bar full.
  void showFinished(const TextPair& text);
  // Idle texts, bar at 0.
  void Reset();
  // The button rests while a run is in progress.
  void setWriteEnabled(bool enabled);

  std::uint8_t LevelC = 0;

 signals:
  void writeRequested();

 private:
  void applyTexts();

  bool farsi_ = true;
  QLabel* lblSerialTitle_;
  QLabel* lblSerial_;
  QLabel* lblStatus_;
  QLabel* lblLevel_;
  QProgressBar* pbrLevel_;
  QCheckBox* chkAuto_;
  QPushButton* btnWrite_;
};

}  // namespace keywright::gui

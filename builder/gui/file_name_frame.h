// SPDX-License-Identifier: Apache-2.0
// A page that names a configuration file: a read-only box filled only by
// the Browse button's file dialog. The open and save pages are two uses of it.
#pragma once

#include <QString>

#include "wizard_frame.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace keywright::gui {

class FileNameFrame : public WizardFrame {
  Q_OBJECT

 public:
  enum class Purpose { Open, Save };

  struct Texts {
    QString browse_fa;
    QString hint_en;  // shown when the box is clicked or typed into
    QString hint_fa;
  };

  FileNameFrame(Purpose purpose, Texts texts, QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;

  QLineEdit* txtFilename() const { return txtFilename_; }

 signals:
  void hintRequested(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void browse();

  Purpose purpose_;
  Texts texts_;
  QLineEdit* txtFilename_;
  QLabel* lblFileEn_;
  QLabel* lblFileFA_;
  QPushButton* btnBrowseEn_;
  QPushButton* btnBrowseFa_;
};

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
// A wizard page: applies its language each time the wizard shows it.
#pragma once

#include <QWidget>

namespace keywright::gui {

class WizardFrame : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  virtual void lFarsi() = 0;
  virtual void lEnglish() = 0;
  void applyLanguage(bool farsi) {
    if (farsi) {
      lFarsi();
    } else {
      lEnglish();
    }
  }
};

}  // namespace keywright::gui

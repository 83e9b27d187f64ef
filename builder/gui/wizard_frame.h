// SPDX-License-Identifier: Apache-2.0
// A wizard page: applies its language each time the wizard shows it.
#pragma once

#include <QWidget>

namespace keywright::gui {

// Between the buttons of a row. A row nested in a page's grid gets no
// spacing of its own from the style, and its buttons would touch.
inline constexpr int kButtonSpacing = 6;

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

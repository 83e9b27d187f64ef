// SPDX-License-Identifier: Apache-2.0
// The picture shown at start-up and at the end of a wizard run, in the
// language of the run.
#pragma once

#include <QWidget>

namespace keywright::gui {

class SplashPage : public QWidget {
  Q_OBJECT

 public:
  SplashPage(bool farsi, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool farsi_;
};

}  // namespace keywright::gui

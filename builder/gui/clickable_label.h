// SPDX-License-Identifier: Apache-2.0
// A label that reacts to a click, with the hand cursor.
#pragma once

#include <QLabel>

namespace keywright::gui {

class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(QWidget* parent = nullptr) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace keywright::gui

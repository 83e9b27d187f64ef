// SPDX-License-Identifier: Apache-2.0
#include "clickable_label.h"

#include <QMouseEvent>

namespace keywright::gui {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  // clicked fires only when the left button is released inside the label, so pressing and then
  // dragging off the label cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace keywright::gui

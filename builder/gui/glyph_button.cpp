// SPDX-License-Identifier: Apache-2.0
#include "glyph_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace keywright::gui {

void GlyphButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  // The option keeps the button's own direction, which puts the glyph on its side.
  painter.setLayoutDirection(Qt::LeftToRight);
  QStyleOptionButton option;
  initStyleOption(&option);
  painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
#include "glyph_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace keywright::gui {

namespace {
// Between the glyph and its caption; the style's own spacing lets them touch.
constexpr int kGlyphGap = 6;
}  // namespace

QSize GlyphButton::sizeHint() const {
  QSize size = QPushButton::sizeHint();
  if (!icon().isNull()) size.rwidth() += kGlyphGap;
  return size;
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The frame and the focus mark as the style draws them, the contents here.
  QStyleOptionButton frame = option;
  frame.text.clear();
  frame.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, frame);

  QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  if (option.state & (QStyle::State_Sunken | QStyle::State_On))
    area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                   style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
  // The captions carry the blanks that placed them beside the glyph; the gap does that here.
  const QString caption = option.text.trimmed();
  const QSize glyph = option.icon.isNull() ? QSize() : option.iconSize;
  const int caption_width = option.fontMetrics.horizontalAdvance(caption);
  const int gap = glyph.isEmpty() || caption.isEmpty() ? 0 : kGlyphGap;
  const int width = glyph.width() + gap + caption_width;
  const int left = area.left() + std::max(0, (area.width() - width) / 2);
  // The glyph stands on the leading side of the button's own direction.
  const bool glyph_first = !isRightToLeft();
  const int glyph_left = glyph_first ? left : left + caption_width + gap;
  const int caption_left = glyph_first ? left + glyph.width() + gap : left;

  if (!glyph.isEmpty()) {
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : QIcon::Normal;
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
    const QRect glyph_rect(glyph_left, area.top() + (area.height() - glyph.height()) / 2, glyph.width(), glyph.height());
    option.icon.paint(&painter, glyph_rect, Qt::AlignCenter, mode, state);
  }
  // A painter reading right to left would mirror the caption's place once more.
  painter.setLayoutDirection(Qt::LeftToRight);
  const QRect caption_rect(caption_left, area.top(), std::min(caption_width, area.right() - caption_left + 1),
                           area.height());
  painter.drawItemText(caption_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option.palette,
                       isEnabled(), caption, QPalette::ButtonText);
}

}  // namespace keywright::gui

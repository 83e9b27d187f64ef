// SPDX-License-Identifier: Apache-2.0
// A push button with a glyph beside its caption, a clear gap between them
// (the style's own spacing lets them touch), the glyph on the leading side
// of the button's direction. The button paints its contents in screen
// terms: a painter that reads right to left would mirror the placement once
// more and push a Farsi caption onto the button's far edge.
#pragma once

#include <QPushButton>

namespace keywright::gui {

class GlyphButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace keywright::gui

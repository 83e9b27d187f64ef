// SPDX-License-Identifier: Apache-2.0
// A push button with a glyph beside its caption. The style places the
// caption next to the glyph in screen terms; a painter that reads right to
// left would mirror that placement once more and push a Farsi caption onto
// the button's far edge, where the border cuts it.
#pragma once

#include <QPushButton>

namespace keywright::gui {

class GlyphButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
#include "layout_checks.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "wizard_frame.h"

namespace keywright::gui::testing {

namespace {

constexpr int kGlyphGap = 4;   // pixels at least between a glyph and its caption
constexpr int kButtonGap = 2;  // and between two buttons
const QColor kCaptionColour(255, 0, 255);
const QColor kGlyphColour(0, 255, 0);

QRect OnWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

bool IsCaption(const QColor& c) { return c.red() > c.green() + 40 && c.blue() > c.green() + 40; }
bool IsGlyph(const QColor& c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; }

// The button drawn with its caption in a colour of its own and, given a
// glyph colour, its glyph as a solid block of it.
QImage Marked(QPushButton* button, bool mark_glyph) {
  const QPalette original = button->palette();
  const QIcon original_icon = button->icon();
  QPalette marked = original;
  marked.setColor(QPalette::ButtonText, kCaptionColour);
  button->setPalette(marked);
  if (mark_glyph) {
    QPixmap block(button->iconSize());
    block.fill(kGlyphColour);
    button->setIcon(QIcon(block));
  }
  const QImage image = button->grab().toImage();
  button->setPalette(original);
  if (mark_glyph) button->setIcon(original_icon);
  return image;
}

// The caption keeps clear of the button's edges by the margin the style sizes buttons with.
bool CaptionInside(QPushButton* button) {
  const QImage image = Marked(button, false);
  QStyleOptionButton option;
  option.initFrom(button);
  const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsCaption(image.pixelColor(x, y)) && (x < margin || x >= image.width() - margin)) return false;
  return true;
}

// The glyph keeps a gap from its caption. A disabled glyph is drawn greyed
// and cannot be told apart; it is not looked at.
bool GlyphClear(QPushButton* button) {
  if (button->icon().isNull() || button->text().trimmed().isEmpty() || !button->isEnabled()) return true;
  const QImage image = Marked(button, true);
  int glyph_left = image.width(), glyph_right = -1, caption_left = image.width(), caption_right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (IsGlyph(c)) {
        glyph_left = std::min(glyph_left, x);
        glyph_right = std::max(glyph_right, x);
      } else if (IsCaption(c)) {
        caption_left = std::min(caption_left, x);
        caption_right = std::max(caption_right, x);
      }
    }
  if (glyph_right < 0 || caption_right < 0) return false;
  const int gap = glyph_right < caption_left ? caption_left - glyph_right - 1 : glyph_left - caption_right - 1;
  return gap >= kGlyphGap;
}

// A control by its page (or window) and name.
QString NameOf(const QWidget* control) {
  const QWidget* page = control->parentWidget();
  while (page && !qobject_cast<const WizardFrame*>(page) && !page->isWindow()) page = page->parentWidget();
  return (page ? page->objectName() : QString()) + QLatin1Char('/') + control->objectName();
}

}  // namespace

QStringList ButtonFaults(QWidget* root) {
  QStringList faults;
  QList<QAbstractButton*> shown;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) continue;
    shown << button;
    auto* push = qobject_cast<QPushButton*>(button);
    if (!push) continue;
    if (!CaptionInside(push)) faults << NameOf(push) + QStringLiteral(": the border cuts the caption");
    if (!GlyphClear(push)) faults << NameOf(push) + QStringLiteral(": the glyph touches the caption");
  }
  for (qsizetype i = 0; i < shown.size(); ++i)
    for (qsizetype j = i + 1; j < shown.size(); ++j)
      if (OnWindow(shown[i]).adjusted(-kButtonGap, -kButtonGap, kButtonGap, kButtonGap).intersects(OnWindow(shown[j])))
        faults << NameOf(shown[i]) + QStringLiteral(" and ") + NameOf(shown[j]) + QStringLiteral(" touch");
  return faults;
}

QStringList DeviceListFaults(QComboBox* devices, bool farsi) {
  QStringList faults;
  QStyleOptionComboBox option;
  option.initFrom(devices);
  const QSize item(devices->fontMetrics().horizontalAdvance(devices->currentText()), devices->fontMetrics().height());
  const int needed = devices->style()->sizeFromContents(QStyle::CT_ComboBox, &option, item, devices).width();
  if (devices->width() < needed)
    faults << QStringLiteral("%1 is %2 pixels wide, its item needs %3").arg(NameOf(devices)).arg(devices->width()).arg(needed);

  devices->showPopup();
  QWidget* popup = devices->view()->window();
  if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000)) {
    faults << NameOf(devices) + QStringLiteral(": the drop-down did not open");
    return faults;
  }
  // The panel stands at the window's edge: the list must not reach past the box on that side.
  const QRect list = popup->geometry();
  const QRect box(devices->mapToGlobal(QPoint(0, 0)), devices->size());
  if (farsi ? list.right() > box.right() : list.left() < box.left())
    faults << QStringLiteral("%1: the drop-down (%2..%3) reaches past the box (%4..%5) towards the window's edge")
                  .arg(NameOf(devices))
                  .arg(list.left())
                  .arg(list.right())
                  .arg(box.left())
                  .arg(box.right());
  devices->hidePopup();
  return faults;
}

}  // namespace keywright::gui::testing

// SPDX-License-Identifier: Apache-2.0
#include "splash_page.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace keywright::gui {

// The object name tells the two language pictures apart.
SplashPage::SplashPage(bool farsi, QWidget* parent) : QWidget(parent), farsi_(farsi) {
  setObjectName(farsi ? QStringLiteral("imgSplashFa") : QStringLiteral("imgSplashEn"));
}

namespace {

// A key: a ring and a bit, drawn in the box.
void DrawKey(QPainter& p, const QRectF& box) {
  // r is half the box height, so the ring is as tall as the box. For a height of 100, the ring has
  // radius 50, the hole 22.5, and the shaft starts 90 from the left and is 22 thick.
  const qreal r = box.height() / 2;
  QPainterPath key;
  key.addEllipse(QPointF(box.left() + r, box.center().y()), r, r);
  key.addEllipse(QPointF(box.left() + r, box.center().y()), r * 0.45, r * 0.45);
  key.addRect(QRectF(box.left() + 1.8 * r, box.center().y() - r * 0.22, box.width() - 1.8 * r, r * 0.44));
  key.addRect(QRectF(box.right() - r * 0.9, box.center().y(), r * 0.3, r * 0.7));
  key.addRect(QRectF(box.right() - r * 0.35, box.center().y(), r * 0.3, r * 0.9));
  // Odd-even filling punches the inner circle out of the ring as a hole.
  key.setFillRule(Qt::OddEvenFill);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 220));
  p.drawPath(key);
}

}  // namespace

void SplashPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(rect().topLeft(), rect().bottomRight());
  background.setColorAt(0, QColor(22, 58, 110));
  background.setColorAt(1, QColor(40, 120, 160));
  p.fillRect(rect(), background);

  // The key sits in the left part of the window; in Farsi it is mirrored, with left = width minus
  // right. For a width of 500, the box spans 40 to 170, and in Farsi it spans 330 to 460.
  const QRectF key_box(width() * 0.08, height() * 0.32, width() * 0.26, height() * 0.26);
  DrawKey(p, farsi_ ? QRectF(width() - key_box.right(), key_box.top(), key_box.width(), key_box.height()) : key_box);

  // The text takes the side opposite the key: from 40% of the width in English, from 6% in Farsi,
  // 56% wide in both.
  const QRectF text_box = farsi_ ? QRectF(width() * 0.06, height() * 0.15, width() * 0.56, height() * 0.7)
                                 : QRectF(width() * 0.40, height() * 0.15, width() * 0.56, height() * 0.7);
  const int side = farsi_ ? Qt::AlignRight : Qt::AlignLeft;
  QFont title = font();
  title.setPointSizeF(title.pointSizeF() * 2.2);
  title.setBold(true);
  QFont body = font();
  body.setPointSizeF(body.pointSizeF() * 1.2);

  p.setPen(Qt::white);
  p.setFont(title);
  const QString heading = farsi_ ? QStringLiteral("برنامه‌ريزي قفل Dedi") : QStringLiteral("Dedi key programming");
  // The heading fills the top 55% of the text box and the line below starts at 55%, so the two
  // never overlap.
  p.drawText(text_box.adjusted(0, 0, 0, -text_box.height() * 0.45), side | Qt::AlignVCenter | Qt::TextWordWrap, heading);
  p.setFont(body);
  p.setPen(QColor(220, 235, 250));
  const QString line = farsi_ ? QStringLiteral("تنظيم قفل‌هاي Tarsk HID Dedi و فايل‌هاي الگوي TLC")
                              : QStringLiteral("Set up Tarsk HID Dedi keys and TLC template files");
  p.drawText(text_box.adjusted(0, text_box.height() * 0.55, 0, 0), side | Qt::AlignTop | Qt::TextWordWrap, line);
}

}  // namespace keywright::gui

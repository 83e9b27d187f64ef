// SPDX-License-Identifier: Apache-2.0
#include "message_boxes.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

#include "qt_text.h"
#include "window_texts.h"

namespace keywright::gui {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return QMessageBox::Critical;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Information:
      return QMessageBox::Information;
    case MessageKind::Question:
      // Question leaves the switch and reaches the final return, which also covers any value
      // outside the enum.
      break;
  }
  return QMessageBox::Question;
}

}  // namespace

// Returns the exec result, the standard button code that was pressed. A question gets Yes and No,
// with yes_default choosing which one Enter presses; any other kind gets only OK. The captions are
// replaced with the run's language, and the "&" gives the English captions a mnemonic.
int MessageBoxes::Run(MessageKind kind, const QString& text, bool plain, bool yes_default) {
  QMessageBox box(parent_);
  box.setObjectName(QStringLiteral("msgBox"));
  box.setLayoutDirection(farsi_ ? Qt::RightToLeft : Qt::LeftToRight);
  box.setWindowTitle(Pick(farsi_, kWindowCaption));
  box.setIcon(plain ? QMessageBox::NoIcon : IconOf(kind));
  box.setText(text);
  if (kind == MessageKind::Question) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(yes_default ? QMessageBox::Yes : QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(Pick(farsi_, u"بله", u"&Yes"));
    box.button(QMessageBox::No)->setText(Pick(farsi_, u"خير", u"&No"));
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(Pick(farsi_, u"تأييد", u"OK"));
  }
  // The style's glyphs would touch the captions.
  for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
  return box.exec();
}

void MessageBoxes::Show(MessageKind kind, const TextPair& text) {
  // A question shown through Show still gets Yes and No, but the answer is dropped.
  if (kind == MessageKind::Question) {
    Ask(text);
    return;
  }
  Run(kind, MessageText(farsi_, text), false);
}

bool MessageBoxes::Ask(const TextPair& question) {
  return Run(MessageKind::Question, MessageText(farsi_, question), false) == QMessageBox::Yes;
}

bool MessageBoxes::Confirm(const TextPair& question) {
  // This differs from Ask only in making No the default, so Enter declines.
  return Run(MessageKind::Question, MessageText(farsi_, question), false, false) == QMessageBox::Yes;
}

// Information kind gives a single OK button, and plain removes its icon.
void MessageBoxes::Plain(const QString& text) { Run(MessageKind::Information, text, true); }

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
#include "tfr_aes_key.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "dotted_edit.h"
#include "keywright/dotted_text.h"
#include "named.h"
#include "qt_text.h"

namespace keywright::gui {

// The key box has 16 dotted groups, and any group typed above 255 turns to 0 at once. Each action
// is wired to both language copies of its button, so whichever copy is visible works.
TfrAESKey::TfrAESKey(QWidget* parent) : WizardFrame(parent) {
  medKey_ = Named<DottedEdit>("medKey", this, 16, DottedEdit::Mending::OversizedGroupsToZero);
  lblEn1_ = Named<QLabel>("lblEn1", this, QStringLiteral("AES Encryption Main Key:"));
  lblFa1_ = Named<QLabel>("lblFa1", this, QStringLiteral("كليد اصلي رمزنگاري AES:"));
  btnRndEn_ = Named<QPushButton>("btnRndEn", this, QStringLiteral("Random Key"));
  btnRndFa_ = Named<QPushButton>("btnRndFa", this, QStringLiteral("كليد تصادفي"));
  btnResetEn_ = Named<QPushButton>("btnResetEn", this, QStringLiteral("Clear"));
  btnResetFa_ = Named<QPushButton>("btnResetFa", this, QStringLiteral("خالي"));
  btnSetEn_ = Named<QPushButton>("btnSetEn", this, QStringLiteral("Set Key"));
  btnSetFa_ = Named<QPushButton>("btnSetFa", this, QStringLiteral("ثبت كليد"));
  for (QPushButton* button : {btnRndEn_, btnRndFa_})
    connect(button, &QPushButton::clicked, this, [this] { medKey_->setDotted(RandomKeyText()); });
  for (QPushButton* button : {btnResetEn_, btnResetFa_})
    connect(button, &QPushButton::clicked, this, [this] {
      // Each group shows "0" followed by two blanks, filling the mask's three positions with a
      // zero.
      medKey_->setText(QStringLiteral("0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0"));
    });
  // The Set buttons only emit setRequested; storing the key is left to whoever listens.
  for (QPushButton* button : {btnSetEn_, btnSetFa_}) connect(button, &QPushButton::clicked, this, &TfrAESKey::setRequested);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(24, 24, 24, 8);
  grid->setVerticalSpacing(14);
  grid->addWidget(lblEn1_, 0, 0);
  grid->addWidget(lblFa1_, 0, 0);
  grid->addWidget(medKey_, 1, 0);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kButtonSpacing);
  buttons->addStretch();
  // All six buttons share one row pushed to the right by the stretch; hidden copies take no room.
  for (QPushButton* button : {btnRndEn_, btnRndFa_, btnResetEn_, btnResetFa_, btnSetEn_, btnSetFa_})
    buttons->addWidget(button);
  grid->addLayout(buttons, 2, 0);
  grid->setRowStretch(3, 1);
}

// A language switch always hides both Set buttons, so showSetButton must be called again
// afterwards for one to appear.
void TfrAESKey::showCopy(bool farsi) {
  ShowCopy(farsi, lblEn1_, lblFa1_);
  ShowCopy(farsi, btnRndEn_, btnRndFa_);
  ShowCopy(farsi, btnResetEn_, btnResetFa_);
  btnSetEn_->hide();
  btnSetFa_->hide();
}

// At most one Set button is shown, the copy of the given language, and only when shown is true.
void TfrAESKey::showSetButton(bool farsi, bool shown) {
  btnSetEn_->setVisible(shown && !farsi);
  btnSetFa_->setVisible(shown && farsi);
}

void TfrAESKey::lFarsi() { showCopy(true); }
void TfrAESKey::lEnglish() { showCopy(false); }

}  // namespace keywright::gui

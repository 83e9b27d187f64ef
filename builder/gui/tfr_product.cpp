// SPDX-License-Identifier: Apache-2.0
#include "tfr_product.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "dotted_edit.h"
#include "named.h"

namespace keywright::gui {

TfrProduct::TfrProduct(QWidget* parent) : WizardFrame(parent) {
  // This edit is built with Mending::Off, where the vendor code edit uses
  // Mending::OversizedGroupsToZero.
  medPID_ = Named<DottedEdit>("medPID", this, 4, DottedEdit::Mending::Off);
  medPID_->setToolTip(QStringLiteral("Product Identity (PID)"));
  QFont bold = medPID_->font();
  bold.setBold(true);
  medPID_->setFont(bold);
  medPID_->setText(QStringLiteral("0  .0  .0  .0  "));
  lblEn1_ = Named<QLabel>("lblEn1", this, QStringLiteral("Product ID (PID):"));
  lblFa1_ = Named<QLabel>("lblFa1", this, QStringLiteral("كد محصول (PID):"));
  btnSetEn_ = Named<QPushButton>("btnSetEn", this, QStringLiteral("Set"));
  btnSetFa_ = Named<QPushButton>("btnSetFa", this, QStringLiteral("ثبت"));
  btnResetEn_ = Named<QPushButton>("btnResetEn", this, QStringLiteral("Clear"));
  btnResetFa_ = Named<QPushButton>("btnResetFa", this, QStringLiteral("از نو"));
  // Set only emits setRequested, which the main window answers with SetProductId on the masked
  // text; Clear only rewrites this edit with zeros and leaves the key alone.
  for (QPushButton* button : {btnSetEn_, btnSetFa_}) connect(button, &QPushButton::clicked, this, &TfrProduct::setRequested);
  for (QPushButton* button : {btnResetEn_, btnResetFa_})
    connect(button, &QPushButton::clicked, this, [this] { medPID_->setText(QStringLiteral("  0.  0.  0.  0")); });

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(40, 24, 40, 8);
  grid->setVerticalSpacing(14);
  // Both language copies of the label share cell (0, 0), with one hidden at a time.
  grid->addWidget(lblEn1_, 0, 0);
  grid->addWidget(lblFa1_, 0, 0);
  grid->addWidget(medPID_, 0, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kButtonSpacing);
  buttons->addStretch();
  for (QPushButton* button : {btnSetEn_, btnSetFa_, btnResetEn_, btnResetFa_}) buttons->addWidget(button);
  grid->addLayout(buttons, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
}

// A pair is visible only when shown is true and its language matches farsi; with shown false all
// four hide.
void TfrProduct::showKeyButtons(bool farsi, bool shown) {
  btnSetEn_->setVisible(shown && !farsi);
  btnResetEn_->setVisible(shown && !farsi);
  btnSetFa_->setVisible(shown && farsi);
  btnResetFa_->setVisible(shown && farsi);
}

// The Farsi buttons are shown here in every mode; fillPage then calls showKeyButtons with the
// manual flag, which hides them outside manual mode.
void TfrProduct::lFarsi() {
  ShowCopy(true, lblEn1_, lblFa1_);
  showKeyButtons(true, true);
}

void TfrProduct::lEnglish() {
  ShowCopy(false, lblEn1_, lblFa1_);
  showKeyButtons(false, true);
}

}  // namespace keywright::gui

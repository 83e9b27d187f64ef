// SPDX-License-Identifier: Apache-2.0
#include "tfr_password.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "named.h"
#include "qt_text.h"

namespace keywright::gui {

TfrPassword::TfrPassword(QWidget* parent) : WizardFrame(parent) {
  txtPWD1_ = Named<QLineEdit>("txtPWD1", this);
  txtPWD2_ = Named<QLineEdit>("txtPWD2", this);
  // Both boxes get the same limit of 16 characters and hidden echo, so a password and its
  // confirmation are bounded alike.
  for (QLineEdit* box : {txtPWD1_, txtPWD2_}) {
    box->setMaxLength(16);
    box->setEchoMode(QLineEdit::Password);
  }
  // Each label exists in an English and a Farsi copy; relabel fills both copies, and the language
  // handlers show only one of them.
  lblEn1_ = Named<QLabel>("lblEn1", this);
  lblEn2_ = Named<QLabel>("lblEn2", this);
  lblFa1_ = Named<QLabel>("lblFa1", this);
  lblFa2_ = Named<QLabel>("lblFa2", this);
  btnSetEn_ = Named<QPushButton>("btnSetEn", this, QStringLiteral("Set"));
  btnSetFa_ = Named<QPushButton>("btnSetFa", this, QStringLiteral("ثبت"));
  btnResetEn_ = Named<QPushButton>("btnResetEn", this, QStringLiteral("Clear"));
  btnResetFa_ = Named<QPushButton>("btnResetFa", this, QStringLiteral("از نو"));
  // Set only emits setRequested, and the main window answers by reading both boxes and calling
  // SetPassword with AccessLevel. Clear only empties the two boxes through setBoxes and never
  // reaches the key.
  for (QPushButton* button : {btnSetEn_, btnSetFa_}) connect(button, &QPushButton::clicked, this, &TfrPassword::setRequested);
  for (QPushButton* button : {btnResetEn_, btnResetFa_})
    connect(button, &QPushButton::clicked, this, [this] { setBoxes(QString()); });

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(40, 24, 40, 8);
  grid->setVerticalSpacing(14);
  // The English and Farsi labels share cell (0, 0); only one is visible at a time, so they never
  // overlap.
  grid->addWidget(lblEn1_, 0, 0);
  grid->addWidget(lblFa1_, 0, 0);
  grid->addWidget(txtPWD1_, 0, 1);
  grid->addWidget(lblEn2_, 1, 0);
  grid->addWidget(lblFa2_, 1, 0);
  grid->addWidget(txtPWD2_, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kButtonSpacing);
  buttons->addStretch();
  for (QPushButton* button : {btnSetEn_, btnSetFa_, btnResetEn_, btnResetFa_}) buttons->addWidget(button);
  grid->addLayout(buttons, 2, 1);
  grid->setColumnStretch(1, 1);
  // Row 3 takes the spare height, which keeps the boxes and buttons at the top of the page.
  grid->setRowStretch(3, 1);
}

void TfrPassword::relabel(const PasswordPageLabels& labels) {
  lblEn1_->setText(Pick(false, labels.label1));
  lblFa1_->setText(Pick(true, labels.label1));
  lblEn2_->setText(Pick(false, labels.label2));
  lblFa2_->setText(Pick(true, labels.label2));
}

void TfrPassword::setBoxes(const QString& text) {
  txtPWD1_->setText(text);
  txtPWD2_->setText(text);
}

// A language pair appears only when shown is true and its language matches; with shown false all
// four buttons hide, whatever the language.
void TfrPassword::showKeyButtons(bool farsi, bool shown) {
  btnSetEn_->setVisible(shown && !farsi);
  btnResetEn_->setVisible(shown && !farsi);
  btnSetFa_->setVisible(shown && farsi);
  btnResetFa_->setVisible(shown && farsi);
}

// This shows the Farsi buttons in every mode; the main window's fillPage calls showKeyButtons with
// the manual flag after applyLanguage, which hides them outside manual mode.
void TfrPassword::lFarsi() {
  for (QLabel* label : {lblFa1_, lblFa2_}) label->show();
  for (QLabel* label : {lblEn1_, lblEn2_}) label->hide();
  showKeyButtons(true, true);
}

void TfrPassword::lEnglish() {
  for (QLabel* label : {lblEn1_, lblEn2_}) label->show();
  for (QLabel* label : {lblFa1_, lblFa2_}) label->hide();
  showKeyButtons(false, true);
}

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
#include "tfr_file_password.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "named.h"

namespace keywright::gui {

TfrFilePassword::TfrFilePassword(QWidget* parent) : WizardFrame(parent) {
  txtFilePWD_ = Named<QLineEdit>("txtFilePWD", this);
  // Typed characters are masked.
  txtFilePWD_->setEchoMode(QLineEdit::Password);
  lblEn_ = Named<QLabel>("lblEn", this, QStringLiteral("Password:"));
  lblFa_ = Named<QLabel>("lblFa", this, QStringLiteral("گذرواژه:"));
  lblSuper_ = Named<QLabel>("lblSuper", this);
  lblOperator_ = Named<QLabel>("lblOperator", this);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(40, 24, 40, 8);
  grid->setVerticalSpacing(12);
  grid->addWidget(lblEn_, 0, 0);
  // Both captions share one cell, and ShowCopy is given the pair in lFarsi and lEnglish.
  grid->addWidget(lblFa_, 0, 0);
  grid->addWidget(txtFilePWD_, 0, 1);
  grid->addWidget(lblSuper_, 1, 1);
  grid->addWidget(lblOperator_, 2, 1);
  grid->setColumnStretch(1, 1);
  // The empty fourth row takes the spare height, so the rows stay at the top.
  grid->setRowStretch(3, 1);
}

// Only the operator line is toggled; the supervisor line is always shown.
void TfrFilePassword::showOperatorLevel(bool shown) { lblOperator_->setVisible(shown); }

void TfrFilePassword::lFarsi() {
  ShowCopy(true, lblEn_, lblFa_);
  lblSuper_->setText(QStringLiteral("سطح دسترسي سرپرست فايل قابل قبول است"));
  lblOperator_->setText(QStringLiteral("سطح دسترسي اپراتور برنامه ريزي قابل قبول است "));
  // The direction is set on each label, because the page's own direction is not changed here.
  for (QLabel* label : {lblSuper_, lblOperator_}) label->setLayoutDirection(Qt::RightToLeft);
}

void TfrFilePassword::lEnglish() {
  ShowCopy(false, lblEn_, lblFa_);
  lblSuper_->setText(QStringLiteral("File Supervisor Access Level will accept"));
  lblOperator_->setText(QStringLiteral("Programming Operator Access Level will accept"));
  for (QLabel* label : {lblSuper_, lblOperator_}) label->setLayoutDirection(Qt::LeftToRight);
}

}  // namespace keywright::gui

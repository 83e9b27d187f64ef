// SPDX-License-Identifier: Apache-2.0
#include "tfrm_reset.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dotted_edit.h"
#include "named.h"
#include "qt_text.h"
#include "tfr_vidpwd.h"

namespace keywright::gui {

// Builds a framed panel of three labels, then the vendor code and password frame, then a button
// row. No caption or label text is set here, so the dialog shows no text until applyLanguage runs.
TfrmReset::TfrmReset(dedi::TclsHID& core, UserDialog& dialog, const PasswordCodePage& code_page,
                     std::u16string preset_vid, QWidget* parent)
    : QDialog(parent, Qt::Tool), logic_(core, dialog, code_page) {
  setObjectName(QStringLiteral("TfrmReset"));
  setModal(true);
  auto* Bevel1 = Named<QFrame>("Bevel1", this);
  Bevel1->setFrameShape(QFrame::StyledPanel);
  lblTitle_ = Named<QLabel>("lblTitle", Bevel1);
  lblComm_ = Named<QLabel>("lblComm", Bevel1);
  lblComm2_ = Named<QLabel>("lblComm2", Bevel1);
  auto* texts = new QVBoxLayout(Bevel1);
  for (QLabel* label : {lblTitle_, lblComm_, lblComm2_}) texts->addWidget(label);

  TfrVIDPWD1_ = new TfrVIDPWD(std::move(preset_vid), this);
  TfrVIDPWD1_->setObjectName(QStringLiteral("TfrVIDPWD1"));
  btnReset_ = Named<QPushButton>("btnReset", this);
  btnEnable_ = Named<QPushButton>("btnEnable", this);
  btnCancel_ = Named<QPushButton>("btnCancel", this);
  // Enter, typed after the password, enables; it never resets.
  btnEnable_->setDefault(true);
  // With autodefault off on Reset and Cancel, Enter goes to Enable even while one of those buttons
  // has focus.
  btnReset_->setAutoDefault(false);
  btnCancel_->setAutoDefault(false);
  connect(btnReset_, &QPushButton::clicked, this, [this] { press(ResetEnableCommand::Reset); });
  connect(btnEnable_, &QPushButton::clicked, this, [this] { press(ResetEnableCommand::Enable); });
  // Cancel goes through reject, which QDialog routes into done, so the override below can still
  // keep the dialog open.
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  // The stretch comes first so the buttons gather at the row's trailing end, which moves to the
  // left under right-to-left layout.
  buttons->addStretch();
  for (QPushButton* button : {btnReset_, btnEnable_, btnCancel_}) buttons->addWidget(button);
  auto* column = new QVBoxLayout(this);
  column->addWidget(Bevel1);
  column->addWidget(TfrVIDPWD1_);
  column->addLayout(buttons);
}

void TfrmReset::applyLanguage(bool farsi) {
  setWindowTitle(Pick(farsi, u"ریست/فعالسازی قفل", u"Reset/Enable device"));
  lblTitle_->setText(Pick(farsi, u"درصورتي كه قفل شما غير فعال شده است و يا مي خواهيد آنرا به صورت خام در آوريد",
                          u"When you want to reenable disabled Dedi or reset Dedi to"));
  lblComm_->setText(Pick(farsi, u"و يا پين كد كاربر آنرا ريست (پاك) كنيد، مي توانيد پس از وارد كردن سطح دسترسي مديريت",
                         u"factory settings you can enter VID and administrator password "));
  lblComm2_->setText(Pick(farsi, u"از طريق كليدهاي مربوطه خواسته خود را برآورده كنيد. ",
                          u"then do what you want with pressing independed button."));
  btnReset_->setText(Pick(farsi, u"ريست كردن قفل", u"Reset Device"));
  btnEnable_->setText(Pick(farsi, u"فعال كردن قفل", u"Enable Device"));
  btnCancel_->setText(Pick(farsi, u"انصراف", u"Cancel"));
  // The child frame gets the language separately because its texts are its own.
  setLayoutDirection(farsi ? Qt::RightToLeft : Qt::LeftToRight);
  TfrVIDPWD1_->applyLanguage(farsi);
}

void TfrmReset::lFarsi() { applyLanguage(true); }
void TfrmReset::lEnglish() { applyLanguage(false); }

int TfrmReset::showModal() {
  // Each opening starts from an empty password and a zero vendor code in the mask's spacing, so
  // text typed during an earlier opening is not shown again.
  TfrVIDPWD1_->txtCurrPWD()->clear();
  TfrVIDPWD1_->medVID()->setText(QStringLiteral("0  .0  .0  .0"));
  return exec();
}

void TfrmReset::press(ResetEnableCommand command) {
  // The dialog closes only when the logic reports the press as done; otherwise it stays open for
  // another try.
  if (logic_.Press(command, TfrVIDPWD1_->medVID()->masked(), ToU16(TfrVIDPWD1_->txtCurrPWD()->text()))) accept();
}

void TfrmReset::done(int result) {
  // Accept, Cancel, Escape and the close box each reach this override; while MayLeave refuses, it
  // returns without closing and exec keeps running.
  if (!logic_.MayLeave()) return;
  QDialog::done(result);
}

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
#include "tfr_vidpwd.h"

#include <QGridLayout>
#include <QLineEdit>

#include "clickable_label.h"
#include "dotted_edit.h"
#include "named.h"
#include "qt_text.h"

namespace keywright::gui {

TfrVIDPWD::TfrVIDPWD(std::u16string preset_vid, QWidget* parent)
    : WizardFrame(parent), preset_vid_(std::move(preset_vid)) {
  // This edit is built with Mending::OversizedGroupsToZero, where the product identity edit uses
  // Mending::Off.
  medVID_ = Named<DottedEdit>("medVID", this, 4, DottedEdit::Mending::OversizedGroupsToZero);
  medVID_->setToolTip(QStringLiteral("Vendor Identification Number(VID)"));
  QFont bold = medVID_->font();
  bold.setBold(true);
  medVID_->setFont(bold);
  medVID_->setText(QStringLiteral("0  .0  .0  .0  "));
  txtCurrPWD_ = Named<QLineEdit>("txtCurrPWD", this);
  // The current administrator password takes at most 16 characters and is hidden, the same as on
  // the password page.
  txtCurrPWD_->setMaxLength(16);
  txtCurrPWD_->setEchoMode(QLineEdit::Password);

  lblEn1_ = Named<ClickableLabel>("lblEn1", this);
  lblEn1_->setText(QStringLiteral("Vendor ID (VID):"));
  lblEn1_->setToolTip(QStringLiteral("Click here to trial VID"));
  lblFa1_ = Named<ClickableLabel>("lblFa1", this);
  lblFa1_->setText(QStringLiteral("كد ويژه مشتري (VID):"));
  lblFa1_->setToolTip(QStringLiteral("براي VID آزمايشي اينجا را كليك كنيد"));
  // Clicking either language copy of the vendor label calls putPresetVid.
  for (ClickableLabel* label : {lblEn1_, lblFa1_}) connect(label, &ClickableLabel::clicked, this, &TfrVIDPWD::putPresetVid);
  lblEn2_ = Named<QLabel>("lblEn2", this, QStringLiteral("Current Admin PWD:"));
  lblFa2_ = Named<QLabel>("lblFa2", this, QStringLiteral("گذرواژه ی فعلي مديريت:"));

  // Each language pair shares a grid cell and only one is shown. The page has no buttons; the main
  // window reads both boxes through medVID and txtCurrPWD when it builds its page values.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(40, 24, 40, 8);
  grid->setVerticalSpacing(14);
  grid->addWidget(lblEn1_, 0, 0);
  grid->addWidget(lblFa1_, 0, 0);
  grid->addWidget(medVID_, 0, 1);
  grid->addWidget(lblEn2_, 1, 0);
  grid->addWidget(lblFa2_, 1, 0);
  grid->addWidget(txtCurrPWD_, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
}

// Overwrites whatever was typed with the preset passed to the constructor.
void TfrVIDPWD::putPresetVid() { medVID_->setDotted(preset_vid_); }

void TfrVIDPWD::lFarsi() {
  ShowCopy(true, lblEn1_, lblFa1_);
  ShowCopy(true, lblEn2_, lblFa2_);
}

void TfrVIDPWD::lEnglish() {
  ShowCopy(false, lblEn1_, lblFa1_);
  ShowCopy(false, lblEn2_, lblFa2_);
}

}  // namespace keywright::gui

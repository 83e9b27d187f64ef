// SPDX-License-Identifier: Apache-2.0
#include "tfr_first_page.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "glyph_button.h"
#include "named.h"

namespace keywright::gui {

TfrFirstPage::TfrFirstPage(QWidget* parent) : WizardFrame(parent) {
  rdoCreateTLC_ = Named<QRadioButton>("rdoCreateTLC", this);
  rdoModifyTLC_ = Named<QRadioButton>("rdoModifyTLC", this);
  rdoWrite_ = Named<QRadioButton>("rdoWrite", this);
  rdoManual_ = Named<QRadioButton>("rdoManual", this);
  // The group makes the four radios exclusive. None of them is checked until choose() or a click,
  // so chosenMode can return nullopt.
  modes_ = new QButtonGroup(this);
  for (QRadioButton* button : {rdoCreateTLC_, rdoModifyTLC_, rdoWrite_, rdoManual_}) modes_->addButton(button);

  sbtResetFa_ = Named<GlyphButton>("sbtResetFa", this, QStringLiteral("    ريست / فعالسازي"));
  sbtResetEn_ = Named<GlyphButton>("sbtResetEn", this, QStringLiteral("      Reset / Enable "));
  // Both reset buttons get the same icon and emit the same signal.
  for (QPushButton* button : {sbtResetFa_, sbtResetEn_}) {
    button->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(button, &QPushButton::clicked, this, &TfrFirstPage::resetEnableRequested);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 12, 24, 8);
  // The column shows the radios in the same order as the group.
  for (QRadioButton* button : {rdoCreateTLC_, rdoModifyTLC_, rdoWrite_, rdoManual_}) column->addWidget(button);
  column->addStretch();
  // Bottom right in English, bottom left in Farsi.
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(sbtResetFa_);
  // Both buttons share one row; ShowCopy is given the pair in lFarsi and lEnglish.
  bottom->addWidget(sbtResetEn_);
  column->addLayout(bottom);
}

void TfrFirstPage::lFarsi() {
  rdoCreateTLC_->setText(QStringLiteral("ساختن فايل الگو برای تنظيمات قفل تارسک (TLC)"));
  rdoModifyTLC_->setText(QStringLiteral("تغيير فايل الگوی موجود برای تنظيمات قفل تارسک (TLC)"));
  rdoWrite_->setText(QStringLiteral("برنامه ريزي قفلها با استفاده از الگوی TLC موجود"));
  rdoManual_->setText(QStringLiteral("برنامه ريزي قفلها به صورت دستي (مرحله به مرحله)"));
  for (QRadioButton* button : {rdoCreateTLC_, rdoModifyTLC_, rdoWrite_, rdoManual_})
    button->setLayoutDirection(Qt::RightToLeft);
  // The English button is passed first and the Farsi one second, here and in lEnglish alike.
  ShowCopy(true, sbtResetEn_, sbtResetFa_);
}

void TfrFirstPage::lEnglish() {
  rdoCreateTLC_->setText(QStringLiteral("Create TarskLock™ configuration template file (TLC)"));
  rdoModifyTLC_->setText(QStringLiteral("Modify existing TarskLock™ configuration template file (TLC)"));
  rdoWrite_->setText(QStringLiteral("Setup TarskLock™ using existing configuration template file (TLC)"));
  rdoManual_->setText(QStringLiteral("Setup TarskLock™ with step by step manual precedure"));
  for (QRadioButton* button : {rdoCreateTLC_, rdoModifyTLC_, rdoWrite_, rdoManual_})
    button->setLayoutDirection(Qt::LeftToRight);
  ShowCopy(false, sbtResetEn_, sbtResetFa_);
}

// Radios are checked in order. The group is exclusive, so at most one can be checked, and nullopt
// means none is.
std::optional<WizardMode> TfrFirstPage::chosenMode() const {
  if (rdoCreateTLC_->isChecked()) return WizardMode::WM_CreateTLC;
  if (rdoModifyTLC_->isChecked()) return WizardMode::WM_ModifyTLC;
  if (rdoWrite_->isChecked()) return WizardMode::WM_WriteTLC;
  if (rdoManual_->isChecked()) return WizardMode::WM_Manual;
  return std::nullopt;
}

// Checking one radio unchecks the others through the exclusive group.
void TfrFirstPage::choose(WizardMode mode) {
  switch (mode) {
    case WizardMode::WM_CreateTLC:
      rdoCreateTLC_->setChecked(true);
      break;
    case WizardMode::WM_ModifyTLC:
      rdoModifyTLC_->setChecked(true);
      break;
    case WizardMode::WM_WriteTLC:
      rdoWrite_->setChecked(true);
      break;
    case WizardMode::WM_Manual:
      rdoManual_->setChecked(true);
      break;
    // WM_Home has no radio, so the current choice is left as it is.
    case WizardMode::WM_Home:
      break;
  }
}

}  // namespace keywright::gui

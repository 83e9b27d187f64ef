// SPDX-License-Identifier: Apache-2.0
#include "tfr_save_mode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "named.h"

namespace keywright::gui {

// Both radio buttons belong to one exclusive QButtonGroup, so checking one unchecks the other;
// until the user picks, both are unchecked, and overwriteChosen and the save-as flag are false.
TfrSaveMode::TfrSaveMode(QWidget* parent) : WizardFrame(parent) {
  rdoOverwrite_ = Named<QRadioButton>("rdoOverwrite", this);
  rdoSaveAs_ = Named<QRadioButton>("rdoSaveAs", this);
  auto* group = new QButtonGroup(this);
  group->addButton(rdoOverwrite_);
  group->addButton(rdoSaveAs_);
  chkProtectPWD_ = Named<QCheckBox>("chkProtectPWD", this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 20, 32, 8);
  column->setSpacing(10);
  column->addWidget(rdoOverwrite_);
  column->addWidget(rdoSaveAs_);
  column->addSpacing(10);
  column->addWidget(chkProtectPWD_);
  column->addStretch();
}

// The braces fill SaveOptions in field order: the password check box first, the save-as radio
// second. Reordering those fields would swap their meanings.
SaveOptions TfrSaveMode::options() const { return {chkProtectPWD_->isChecked(), rdoSaveAs_->isChecked()}; }

bool TfrSaveMode::overwriteChosen() const { return rdoOverwrite_->isChecked(); }

// All captions are set here rather than in the constructor, so the controls have no text until a
// language is applied; the direction change mirrors the column for Farsi.
void TfrSaveMode::lFarsi() {
  rdoOverwrite_->setText(QStringLiteral("ذخيره روي فايل اصلي (فايل بازشده تنظيمات)"));
  rdoSaveAs_->setText(QStringLiteral("ذخيره تنظيمات روي فايل جديد"));
  chkProtectPWD_->setText(QStringLiteral("ذخيره فايل با گذرواژه های قديمي فايل (بدون گرفتن گذرواژه جديد)"));
  setLayoutDirection(Qt::RightToLeft);
}

void TfrSaveMode::lEnglish() {
  rdoOverwrite_->setText(QStringLiteral("Overwrite (save) on old file (Current Loaded File)"));
  rdoSaveAs_->setText(QStringLiteral("Save as to new file"));
  chkProtectPWD_->setText(QStringLiteral("Save with current file passwords (don't request new password)"));
  setLayoutDirection(Qt::LeftToRight);
}

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
#include "tfr_write_device.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "glyph_button.h"
#include "keywright/frame_texts.h"
#include "named.h"
#include "qt_text.h"

namespace keywright::gui {

namespace {
// The idle status, Farsi first and English second. Reset writes it, so it also appears after each
// language change and after each finished run.
const TextPair kIdleStatus = {u"وضعيت: در حال انتظار براي انتخاب دستگاه", u"Status: Waiting for selecting a device"};
}

TfrWriteDevice::TfrWriteDevice(QWidget* parent) : WizardFrame(parent) {
  lblSerialTitle_ = Named<QLabel>("lblSerialTitle", this);
  lblSerial_ = Named<QLabel>("lblSerial", this, QStringLiteral("--"));
  lblSerial_->setAlignment(Qt::AlignCenter);
  lblSerial_->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
  lblStatus_ = Named<QLabel>("lblStatus", this);
  lblStatus_->setWordWrap(true);
  lblLevel_ = Named<QLabel>("lblLevel", this);
  pbrLevel_ = Named<QProgressBar>("pbrLevel", this);
  pbrLevel_->setTextVisible(false);
  chkAuto_ = Named<QCheckBox>("chkAuto", this);
  chkAuto_->setEnabled(false);
  btnWrite_ = Named<GlyphButton>("btnWrite", this);
  btnWrite_->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  // The button only emits writeRequested; the main window's runWrite does the programming and
  // disables this button while it runs.
  connect(btnWrite_, &QPushButton::clicked, this, &TfrWriteDevice::writeRequested);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(24, 8, 24, 4);
  grid->addWidget(lblSerialTitle_, 0, 0);
  grid->addWidget(lblSerial_, 0, 1);
  grid->addWidget(lblStatus_, 1, 0, 1, 2);
  grid->addWidget(lblLevel_, 2, 0);
  grid->addWidget(pbrLevel_, 2, 1);
  grid->addWidget(chkAuto_, 3, 0, 1, 2);
  grid->addWidget(btnWrite_, 4, 1, Qt::AlignTrailing);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(5, 1);
}

// Rebuilds every caption from farsi_, sets the bar maximum from LevelC, and returns serial, status
// and level to idle, so a language change discards any shown progress. fillPage therefore calls
// setLevelC before applying the language and showSerial after it.
void TfrWriteDevice::applyTexts() {
  lblSerialTitle_->setText(Pick(farsi_, u"سريال دستگاه انتخاب شده", u"Selected Device Serial No."));
  chkAuto_->setText(Pick(farsi_, u"اجراي خودكار( كشف دستگاههاي جديد و افزودن آن به صف برنامه ريزي)",
                         u"Autorun (Auto detect inserted device and add to programming queue)"));
  btnWrite_->setText(Pick(farsi_, u"نوشتن در دستگاه", u"Write Device"));
  setLayoutDirection(farsi_ ? Qt::RightToLeft : Qt::LeftToRight);
  pbrLevel_->setMaximum(LevelC);
  lblSerial_->setText(QStringLiteral("--"));
  Reset();
}

void TfrWriteDevice::lFarsi() {
  // farsi_ must be set before applyTexts, because every Pick there reads it.
  farsi_ = true;
  applyTexts();
}

void TfrWriteDevice::lEnglish() {
  farsi_ = false;
  applyTexts();
}

void TfrWriteDevice::showSerial(const QString& serial) { lblSerial_->setText(serial); }

// Only the serial and the bar maximum change here; the bar value and the texts stay as they were
// until the first showStep.
void TfrWriteDevice::startRun(const QString& serial) {
  lblSerial_->setText(serial);
  pbrLevel_->setMaximum(LevelC);
}

void TfrWriteDevice::showFinished(const TextPair& text) {
  // The level label keeps the last step announced while the bar jumps to its maximum.
  pbrLevel_->setValue(pbrLevel_->maximum());
  lblStatus_->setText(MessageText(farsi_, text));
}

// The bar value is the step number itself: level 3 with LevelC 7 fills three sevenths of the bar,
// and the level label is built from the same pair of numbers.
void TfrWriteDevice::showStep(std::uint8_t level, const TextPair& text) {
  pbrLevel_->setValue(level);
  lblStatus_->setText(MessageText(farsi_, text));
  lblLevel_->setText(Pick(farsi_, LevelText(level, LevelC)));
}

void TfrWriteDevice::setWriteEnabled(bool enabled) { btnWrite_->setEnabled(enabled); }

// The main window calls this after every run that returns an outcome; the level text is built for
// 0 out of LevelC.
void TfrWriteDevice::Reset() {
  lblStatus_->setText(Pick(farsi_, kIdleStatus));
  pbrLevel_->setValue(0);
  lblLevel_->setText(Pick(farsi_, LevelText(0, LevelC)));
}

}  // namespace keywright::gui

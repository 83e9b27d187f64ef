// SPDX-License-Identifier: Apache-2.0
#include "file_name_frame.h"

#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "glyph_button.h"
#include "named.h"

namespace keywright::gui {

// Both language copies of the label and of the Browse button are created and share a grid cell;
// lFarsi and lEnglish decide which copy is visible. The buttons get the standard open or save icon
// according to the purpose, and both copies run the same browse.
FileNameFrame::FileNameFrame(Purpose purpose, Texts texts, QWidget* parent)
    : WizardFrame(parent), purpose_(purpose), texts_(std::move(texts)) {
  txtFilename_ = Named<QLineEdit>("txtFilename", this);
  txtFilename_->setReadOnly(true);
  // The box is read-only, so the filter turns clicks and typing into a hint that points to Browse
  // instead of letting them pass unanswered.
  txtFilename_->installEventFilter(this);
  // Paths read left to right in both languages.
  txtFilename_->setLayoutDirection(Qt::LeftToRight);
  lblFileEn_ = Named<QLabel>("lblFileEn", this, QStringLiteral("TLC File:"));
  lblFileFA_ = Named<QLabel>("lblFileFA", this, QStringLiteral("فايل TLC:"));
  btnBrowseEn_ = Named<GlyphButton>("btnBrowseEn", this, QStringLiteral("Browse"));
  btnBrowseFa_ = Named<GlyphButton>("btnBrowseFa", this, texts_.browse_fa);
  const auto icon = style()->standardIcon(purpose == Purpose::Open ? QStyle::SP_DialogOpenButton : QStyle::SP_DialogSaveButton);
  for (QPushButton* button : {btnBrowseEn_, btnBrowseFa_}) {
    button->setIcon(icon);
    connect(button, &QPushButton::clicked, this, &FileNameFrame::browse);
  }

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(24, 24, 24, 8);
  // The English and Farsi copies occupy the same cells (0,0) and (0,2); ShowCopy keeps only one of
  // each pair visible, so they never show together.
  grid->addWidget(lblFileEn_, 0, 0);
  grid->addWidget(lblFileFA_, 0, 0);
  grid->addWidget(txtFilename_, 0, 1);
  grid->addWidget(btnBrowseEn_, 0, 2);
  grid->addWidget(btnBrowseFa_, 0, 2);
  // Column 1 takes the spare width for the path, and the stretching empty row 1 keeps row 0 at the
  // top of the page.
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
}

// The Qt-drawn dialog, rather than the native one, is an ordinary widget that carries the object
// name opdTLC or svdTLC.
void FileNameFrame::browse() {
  QFileDialog dialog(this);
  dialog.setObjectName(purpose_ == Purpose::Open ? QStringLiteral("opdTLC") : QStringLiteral("svdTLC"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({QStringLiteral("Tarsk Dedi Config (*.TLC *.tlc)"), QStringLiteral("All Files (*)")});
  // On saving, a name typed without a suffix gets ".tlc" appended.
  dialog.setDefaultSuffix(QStringLiteral("tlc"));
  if (purpose_ == Purpose::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  // Cancelling, or an empty selection, leaves the box as it was; only the first selected file is
  // used.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    txtFilename_->setText(dialog.selectedFiles().constFirst());
}

bool FileNameFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtFilename_) {
    const bool clicked = event->type() == QEvent::MouseButtonPress;
    // Only presses that produce text count as typing; arrows, modifiers, Tab and Backtab pass
    // through, so focus can still move through the page.
    const bool typed = event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty() &&
                       static_cast<QKeyEvent*>(event)->key() != Qt::Key_Tab &&
                       static_cast<QKeyEvent*>(event)->key() != Qt::Key_Backtab;
    // The hint speaks the language of the browse button on show.
    if (clicked || typed) {
      emit hintRequested(btnBrowseFa_->isVisible() ? texts_.hint_fa : texts_.hint_en);
      // Returning true swallows the press, so the box never takes the click or the character.
      return true;
    }
  }
  // Events on other objects, and unmatched events on the box, go to the base class.
  return WizardFrame::eventFilter(watched, event);
}

void FileNameFrame::lFarsi() {
  ShowCopy(true, lblFileEn_, lblFileFA_);
  ShowCopy(true, btnBrowseEn_, btnBrowseFa_);
}

void FileNameFrame::lEnglish() {
  ShowCopy(false, lblFileEn_, lblFileFA_);
  ShowCopy(false, btnBrowseEn_, btnBrowseFa_);
}

}  // namespace keywright::gui

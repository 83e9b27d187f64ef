// SPDX-License-Identifier: Apache-2.0
#include "tfr_data.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "data_grid.h"
#include "named.h"
#include "qt_text.h"

namespace keywright::gui {

namespace {

// Width and height of each square tool button, in pixels.
constexpr int kButtonSize = 28;
// The open and save dialogs both use these filters.
const QStringList kDataFilters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")};

// Builds a named square tool button with a standard icon from the parent's style.
QToolButton* SpeedButton(const char* name, QWidget* parent, QStyle::StandardPixmap icon) {
  auto* button = Named<QToolButton>(name, parent);
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setIcon(parent->style()->standardIcon(icon));
  return button;
}

// Wraps the content in a page with no parent and zero margins; addTab later takes the page into
// the tab widget.
QWidget* TabWith(const char* name, QWidget* content) {
  auto* tab = new QWidget;
  tab->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return tab;
}

// The text box's characters one for one: its plain text would turn a
// no-break space into a space; a line break typed or shown is a line feed.
QString StringViewContents(const QPlainTextEdit* box) {
  // toRawText keeps the paragraph and line separators that the document holds for line breaks.
  // Each of them becomes '\n', and every other character is kept as it is.
  QString text = box->document()->toRawText();
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
  return text;
}

}  // namespace

TfrData::TfrData(QWidget* parent) : WizardFrame(parent) {
  pgcData_ = Named<QTabWidget>("pgcData", this);
  pgcData_->setTabPosition(QTabWidget::South);
  grdHexDecimal_ = Named<DataGridView>("grdHexDecimal", this, DataGrid::Hexadecimal);
  grdDecimalView_ = Named<DataGridView>("grdDecimalView", this, DataGrid::Decimal);
  grdCharacterView_ = Named<DataGridView>("grdCharacterView", this, DataGrid::Character);
  memDataBlock_ = Named<QPlainTextEdit>("memDataBlock", this);
  memDataBlock_->setLayoutDirection(Qt::LeftToRight);
  TabHexView_ = TabWith("TabHexView", grdHexDecimal_);
  TabDecimalView_ = TabWith("TabDecimalView", grdDecimalView_);
  TabCharacterView_ = TabWith("TabCharacterView", grdCharacterView_);
  TabStringView_ = TabWith("TabStringView", memDataBlock_);
  // Tabs are added as hex, decimal, character, string, which gives the indices 0 to 3 that
  // applyTexts uses. Their texts stay empty until a language is applied.
  for (QWidget* tab : {TabHexView_, TabDecimalView_, TabCharacterView_, TabStringView_}) pgcData_->addTab(tab, QString());
  pgcData_->setCurrentWidget(TabStringView_);
  connect(pgcData_, &QTabWidget::currentChanged, this, &TfrData::pgcDataChange);

  // A hex edit goes to block_. The cell then shows the text block_ returns, or nullopt is passed
  // back when block_ returns none.
  grdHexDecimal_->setEditHandler([this](std::size_t index, const QString& text) -> std::optional<QString> {
    const auto shown = block_.EditHexCell(index, ToU16(text));
    return shown ? std::optional(ToQString(*shown)) : std::nullopt;
  });
  grdDecimalView_->setEditHandler([this](std::size_t index, const QString& text) -> std::optional<QString> {
    const auto shown = block_.EditDecimalCell(index, ToU16(text));
    return shown ? std::optional(ToQString(*shown)) : std::nullopt;
  });
  // A character edit is stored in block_, and this handler always returns nullopt.
  grdCharacterView_->setEditHandler([this](std::size_t index, const QString& text) -> std::optional<QString> {
    block_.EditCharacterCell(index, ToU16(text));
    return std::nullopt;
  });
  // Each change in the string box, typed or pasted, goes to editStringView.
  connect(memDataBlock_, &QPlainTextEdit::textChanged, this, &TfrData::editStringView);

  auto* pnlButs = Named<QWidget>("pnlButs", this);
  sbtFill_ = SpeedButton("sbtFill", pnlButs, QStyle::SP_FileDialogDetailedView);
  sbtClear_ = SpeedButton("sbtClear", pnlButs, QStyle::SP_DialogResetButton);
  sbtOpen_ = SpeedButton("sbtOpen", pnlButs, QStyle::SP_DialogOpenButton);
  sbtSave_ = SpeedButton("sbtSave", pnlButs, QStyle::SP_DialogSaveButton);
  sbtRead_ = SpeedButton("sbtRead", pnlButs, QStyle::SP_ArrowDown);
  sbtWrite_ = SpeedButton("sbtWrite", pnlButs, QStyle::SP_ArrowUp);
  // Read and write stay hidden until showKeyButtons shows them.
  sbtRead_->hide();
  sbtWrite_->hide();
  auto* buttons = new QGridLayout(pnlButs);
  buttons->setContentsMargins(2, 0, 2, 0);
  buttons->addWidget(sbtFill_, 0, 0);
  buttons->addWidget(sbtClear_, 0, 1);
  buttons->addWidget(sbtOpen_, 1, 0);
  buttons->addWidget(sbtSave_, 1, 1);
  buttons->addWidget(sbtRead_, 2, 0);
  buttons->addWidget(sbtWrite_, 2, 1);
  // The empty fourth row takes the spare height, so the buttons stay at the top.
  buttons->setRowStretch(3, 1);
  connect(sbtFill_, &QToolButton::clicked, this, &TfrData::fill);
  // Clear empties block_ and then redraws whichever view is shown.
  connect(sbtClear_, &QToolButton::clicked, this, [this] {
    block_.Clear();
    pgcDataChange();
  });
  connect(sbtOpen_, &QToolButton::clicked, this, &TfrData::open);
  connect(sbtSave_, &QToolButton::clicked, this, &TfrData::save);
  connect(sbtRead_, &QToolButton::clicked, this, &TfrData::readRequested);
  connect(sbtWrite_, &QToolButton::clicked, this, &TfrData::writeRequested);

  ChkMouseTracking_ = Named<QCheckBox>("ChkMouseTracking", this);
  // The one check box turns tracking on or off for all three grids at once.
  connect(ChkMouseTracking_, &QCheckBox::toggled, this, [this](bool on) {
    for (DataGridView* grid : {grdHexDecimal_, grdDecimalView_, grdCharacterView_}) grid->setMouseTrackingOn(on);
  });

  // English: the views at the left, the buttons at the right; Farsi mirrors it.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setVerticalSpacing(2);
  layout->addWidget(pgcData_, 0, 0);
  layout->addWidget(pnlButs, 0, 1);
  layout->addWidget(ChkMouseTracking_, 1, 0, 1, 2);
  layout->setColumnStretch(0, 1);
  // Draws the string tab, which is current, for the first time.
  pgcDataChange();
}

// Only the shown view is redrawn. Switching tabs calls this again, so the newly shown view reads
// the latest block_. The else branch covers both the character and the string tab.
void TfrData::pgcDataChange() {
  QWidget* page = pgcData_->currentWidget();
  if (page == TabHexView_) {
    grdHexDecimal_->setCellTexts([this](std::size_t i) { return ToQString(block_.HexCellText(i)); });
  } else if (page == TabDecimalView_) {
    grdDecimalView_->setCellTexts([this](std::size_t i) { return ToQString(block_.DecimalCellText(i)); });
  } else {
    grdCharacterView_->setCellTexts([this](std::size_t i) { return ToQString(block_.CharacterCellText(i)); });
    // Without the blocker, setPlainText would fire textChanged. That would run editStringView and
    // write the same text straight back into block_.
    const QSignalBlocker quiet(memDataBlock_);
    memDataBlock_->setPlainText(ToQString(block_.StringViewText()));
  }
}

void TfrData::editStringView() {
  QString text = StringViewContents(memDataBlock_);
  // Text longer than kDataBlockSize is cut to that length. With 400, a paste of 410 characters
  // keeps the first 400. The box is rewritten without signals and the cursor moves to the end.
  if (text.size() > static_cast<qsizetype>(kDataBlockSize)) {
    text.truncate(static_cast<qsizetype>(kDataBlockSize));
    const QSignalBlocker quiet(memDataBlock_);
    memDataBlock_->setPlainText(text);
    memDataBlock_->moveCursor(QTextCursor::End);
  }
  // block_ receives the text after any truncation.
  block_.EditStringView(ToU16(text));
}

void TfrData::showKeyButtons(bool shown) {
  sbtRead_->setVisible(shown);
  sbtWrite_->setVisible(shown);
}

void TfrData::fill() {
  QInputDialog prompt(this);
  prompt.setObjectName(QStringLiteral("inputFill"));
  prompt.setWindowTitle(Pick(farsi_, u"پركردن با كاراكتر", u"Fill Character"));
  prompt.setLabelText(Pick(farsi_, u"كاراكتر براي پركردن را وارد كنيد", u"Please Enter Fill Character"));
  // The prompt opens empty each time.
  prompt.setTextValue(QString());
  prompt.setOkButtonText(Pick(farsi_, u"تأييد", u"OK"));
  prompt.setCancelButtonText(Pick(farsi_, u"انصراف", u"Cancel"));
  // The style's glyphs would touch the captions.
  for (QPushButton* button : prompt.findChildren<QPushButton*>()) button->setIcon(QIcon());
  // Cancel leaves block_ and the views untouched.
  if (prompt.exec() != QDialog::Accepted) return;
  // When FillValueOf finds no value in the typed text, nothing is filled and nothing is redrawn.
  const auto value = DataBlock::FillValueOf(ToU16(prompt.textValue()));
  if (!value) return;
  block_.Fill(*value);
  pgcDataChange();
}

void TfrData::showError(const TextPair& text) {
  // If setDialog was never called, errors are dropped silently.
  if (dialog_) dialog_->Show(MessageKind::Error, text);
}

void TfrData::open() {
  QFileDialog dialog(this, Pick(farsi_, u"بازكردن فايل داده", u"Open Data File"));
  dialog.setObjectName(QStringLiteral("opdData"));
  // Uses Qt's own dialog widget instead of the platform's dialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(kDataFilters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Cancelling or selecting no file leaves block_ as it is, and a failed load shows an error. In
  // every case the shown view is redrawn afterwards.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    if (!block_.LoadRawFile(dialog.selectedFiles().constFirst()))
      showError({u"فايل براي خواندن اطلاعات باز نشد", u"Cannot open or read data file"});
  }
  pgcDataChange();
}

void TfrData::save() {
  QFileDialog dialog(this, Pick(farsi_, u"ذخيره فايل داده", u"Save Data File"));
  dialog.setObjectName(QStringLiteral("svdData"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(kDataFilters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The suggested file name comes from block_.
  dialog.selectFile(block_.ProposedFileName());
  // Saving leaves block_ unchanged, so no redraw follows.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (!block_.SaveRawFile(dialog.selectedFiles().constFirst()))
    showError({u"فايل داده ذخيره نشد", u"Cannot Save data file"});
}

void TfrData::applyTexts(bool farsi) {
  // The fill, open and save dialogs read farsi_ when they build their texts.
  farsi_ = farsi;
  sbtFill_->setToolTip(Pick(farsi, u"پركردن با حرف", u"Fill by character"));
  sbtSave_->setToolTip(Pick(farsi, u"ذخيره در فايل", u"Save to file"));
  sbtClear_->setToolTip(Pick(farsi, u"پاك كردن داده", u"Clear data views"));
  sbtOpen_->setToolTip(Pick(farsi, u"بازكردن از فايل", u"Load from file"));
  sbtWrite_->setToolTip(Pick(farsi, u"نوشتن در قفل", u"Write to Dedi"));
  sbtRead_->setToolTip(Pick(farsi, u"خواندن از قفل", u"Read from Dedi"));
  ChkMouseTracking_->setText(Pick(farsi, u"دنباله روي از ماوس", u"Mouse Tracking"));
  // Indices 0 to 3 follow the addTab order set in the constructor.
  pgcData_->setTabText(0, Pick(farsi, u"نمايش مبناي 16", u"Hexadecimal View"));
  pgcData_->setTabText(1, Pick(farsi, u"نمايش مبناي 10", u"Decimal View"));
  pgcData_->setTabText(2, Pick(farsi, u"نمايش كاراكتري", u"Character View"));
  pgcData_->setTabText(3, Pick(farsi, u"نمايش رشته اي", u"String View"));
  // Mirrors the page's grid, so the buttons move to the left in Farsi.
  setLayoutDirection(farsi ? Qt::RightToLeft : Qt::LeftToRight);
  for (DataGridView* grid : {grdHexDecimal_, grdDecimalView_, grdCharacterView_}) grid->writeLabels();
  // block_ forgets its file name on every language change.
  block_.ForgetFileName();
}

void TfrData::lFarsi() { applyTexts(true); }
void TfrData::lEnglish() { applyTexts(false); }

}  // namespace keywright::gui

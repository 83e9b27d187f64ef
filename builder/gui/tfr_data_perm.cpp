// SPDX-License-Identifier: Apache-2.0
#include "tfr_data_perm.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "named.h"
#include "qt_text.h"

namespace keywright::gui {

namespace {

// The three levels, in box order; a box's index is the level that choices() reports.
const std::array<TextPair, 3> kLevelTexts = {{
    {u"هركس", u"Everyone"},
    {u"فقط مدير", u"Just Administrator"},
    {u"مدير يا برنامهنویس", u"Developer or Admin"},
}};
// Index 2 is "Developer or Admin", the level every reader and writer box goes back to when a
// language is applied.
constexpr int kDefaultLevel = 2;
// Not one of the system's texts: the notice the picture stands for.
const TextPair kNoTableNotice = {u"اين قفل جدول سطوح دسترسي داده ندارد؛ همه داده براي مدير يا برنامهنویس است",
                                 u"This Dedi has no data permission table: all of its data belongs to the developer "
                                 u"or the administrator"};

// For example, NameOf("cbxSize", 3) gives "cbxSize3".
QString NameOf(const char* stem, std::size_t k) { return QString::fromLatin1(stem) + QString::number(k); }

template <class W>
W* NumberedWidget(const char* stem, std::size_t k, QWidget* parent) {
  auto* widget = new W(parent);
  widget->setObjectName(NameOf(stem, k));
  return widget;
}

std::optional<int> Chosen(const QComboBox* box) {
  // An empty box, index -1, becomes nullopt.
  return box->currentIndex() < 0 ? std::nullopt : std::optional(box->currentIndex());
}

}  // namespace

TfrDataPerm::TfrDataPerm(QWidget* parent) : WizardFrame(parent) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(2);
  lblS_ = Named<QLabel>("lblS", this);
  lblR_ = Named<QLabel>("lblR", this);
  lblW_ = Named<QLabel>("lblW", this);
  // Grid columns: 0 holds the part captions, 1 the size, 2 the reader, 3 the writer and 4 the
  // boundary labels.
  grid->addWidget(lblS_, 0, 1);
  grid->addWidget(lblR_, 0, 2);
  grid->addWidget(lblW_, 0, 3);

  // Creates kParts + 2 boundary labels for rows 0 to kParts + 1. The English and Farsi label of
  // each boundary share one cell.
  for (std::size_t k = 0; k <= kParts + 1; ++k) {
    // Boundary k sits below the row of part k, at the edge opposite the captions.
    lblPosE_[k] = NumberedWidget<QLabel>("lblPosE", k, this);
    lblPosF_[k] = NumberedWidget<QLabel>("lblPosF", k, this);
    for (QLabel* label : {lblPosE_[k], lblPosF_[k]}) {
      label->setAlignment(Qt::AlignBottom | Qt::AlignTrailing);
      label->setStyleSheet(QStringLiteral("color: #2a5d9f;"));
      label->setMinimumWidth(28);
      grid->addWidget(label, static_cast<int>(k), 4, Qt::AlignBottom);
    }
  }
  // Rows 1 to kParts + 1 hold the parts. The last row has no size box; txtSizeEx_ in that row
  // shows the size instead.
  for (std::size_t k = 1; k <= kParts + 1; ++k) {
    const int row = static_cast<int>(k);
    lblPartE_[k - 1] = NumberedWidget<QLabel>("lblPartE", k, this);
    lblPartE_[k - 1]->setText(QStringLiteral("Partition %1:").arg(k));
    lblPartF_[k - 1] = NumberedWidget<QLabel>("lblPartF", k, this);
    lblPartF_[k - 1]->setText(QStringLiteral("قسمت %1:").arg(k));
    grid->addWidget(lblPartE_[k - 1], row, 0);
    // Both captions sit in the same cell, and ShowCopy is given the pair when a language is
    // applied.
    grid->addWidget(lblPartF_[k - 1], row, 0);
    if (k <= kParts) {
      cbxSize_[k - 1] = NumberedWidget<QComboBox>("cbxSize", k, this);
      // Indices 0 to 4 stand for 16 to 256 bytes, and index 5 is "To End".
      cbxSize_[k - 1]->addItems({QStringLiteral("16"), QStringLiteral("32"), QStringLiteral("64"), QStringLiteral("128"),
                                 QStringLiteral("256"), QStringLiteral("To End")});
      // All size boxes share one handler, which recalculates every boundary.
      connect(cbxSize_[k - 1], &QComboBox::currentIndexChanged, this, &TfrDataPerm::cbxSize1Change);
      grid->addWidget(cbxSize_[k - 1], row, 1);
    }
    cbxReader_[k - 1] = NumberedWidget<QComboBox>("cbxReader", k, this);
    cbxWriter_[k - 1] = NumberedWidget<QComboBox>("cbxWriter", k, this);
    grid->addWidget(cbxReader_[k - 1], row, 2);
    grid->addWidget(cbxWriter_[k - 1], row, 3);
  }
  txtSizeEx_ = Named<QLineEdit>("txtSizeEx", this);
  txtSizeEx_->setEnabled(false);
  grid->addWidget(txtSizeEx_, static_cast<int>(kParts + 1), 1);
  // The last part's reader, writer and captions are shown disabled, and choices() never reads
  // them.
  for (QWidget* part6 : std::initializer_list<QWidget*>{cbxReader_[kParts], cbxWriter_[kParts], lblPartE_[kParts], lblPartF_[kParts]})
    part6->setEnabled(false);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(3, 1);

  btnWriteEAT_ = Named<QPushButton>("btnWriteEAT", this);
  btnLoad2CBX_ = Named<QPushButton>("btnLoad2CBX", this);
  btnChartshow_ = Named<QPushButton>("btnChartshow", this);
  // These buttons stay hidden until showKeyButtons shows them.
  btnWriteEAT_->hide();
  btnLoad2CBX_->hide();
  connect(btnWriteEAT_, &QPushButton::clicked, this, &TfrDataPerm::writeRequested);
  connect(btnLoad2CBX_, &QPushButton::clicked, this, &TfrDataPerm::loadRequested);
  connect(btnChartshow_, &QPushButton::clicked, this, &TfrDataPerm::chartRequested);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnWriteEAT_);
  buttons->addWidget(btnChartshow_);
  buttons->addWidget(btnLoad2CBX_);
  buttons->addStretch();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 0, 8, 0);
  column->setSpacing(4);
  column->addLayout(grid);
  column->addLayout(buttons);
  column->addStretch();

  // The notice panel is a child of the page but sits outside the layout. resizeEvent places it,
  // and it stays hidden until showNoTableNotice.
  pnlDisable_ = Named<QFrame>("pnlDisable", this);
  pnlDisable_->setAutoFillBackground(true);
  pnlDisable_->setFrameShape(QFrame::StyledPanel);
  pnlDisable_->setStyleSheet(QStringLiteral("#pnlDisable { background: rgba(255, 244, 214, 235); border: 1px solid #c9a33c; }"));
  auto* notice = new QHBoxLayout(pnlDisable_);
  auto* picture = new QLabel(pnlDisable_);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
  disableText_ = new QLabel(pnlDisable_);
  disableText_->setWordWrap(true);
  notice->addWidget(picture);
  notice->addWidget(disableText_, 1);
  pnlDisable_->hide();

  // Applies the default choices. The reader and writer boxes get their items only in applyTexts,
  // which then sets them to kDefaultLevel.
  setChoices(DefaultPartChoices());
}

PartChoices TfrDataPerm::choices() const {
  PartChoices result;
  // Only parts 0 to kParts - 1 are read; the last part's boxes are left out.
  for (std::size_t k = 0; k < kParts; ++k)
    result[k] = {Chosen(cbxSize_[k]), Chosen(cbxReader_[k]), Chosen(cbxWriter_[k])};
  return result;
}

void TfrDataPerm::setChoices(const PartChoices& choices) {
  for (std::size_t k = 0; k < kParts; ++k) {
    // Only the size box's signal is blocked, so cbxSize1Change runs once at the end and not once
    // per box. The reader and writer boxes have no connected handler here.
    const QSignalBlocker quiet(cbxSize_[k]);
    // nullopt becomes index -1, which leaves the box empty.
    cbxSize_[k]->setCurrentIndex(choices[k].size.value_or(-1));
    cbxReader_[k]->setCurrentIndex(choices[k].reader.value_or(-1));
    cbxWriter_[k]->setCurrentIndex(choices[k].writer.value_or(-1));
  }
  cbxSize1Change();
}

void TfrDataPerm::cbxSize1Change() {
  // Boundaries are recalculated from all of the boxes each time, then written to the size field
  // and to every position label.
  const Boundaries b = boundaries();
  txtSizeEx_->setText(QString::number(b.part6_size));
  for (std::size_t k = 0; k <= kParts + 1; ++k) {
    const QString text = ToQString(b.LabelText(k));
    // The English and Farsi labels get the same text, so whichever one is shown is correct.
    lblPosE_[k]->setText(text);
    lblPosF_[k]->setText(text);
  }
}

void TfrDataPerm::showKeyButtons(bool shown) {
  btnWriteEAT_->setVisible(shown);
  btnLoad2CBX_->setVisible(shown);
}

void TfrDataPerm::showNoTableNotice(bool shown) {
  pnlDisable_->setVisible(shown);
  // Raising the panel keeps it above the grid widgets that share its area.
  pnlDisable_->raise();
  // txtSizeEx_ and the last part's row are left out of this list, so they stay disabled whether or
  // not the notice is shown.
  std::vector<QWidget*> resting = {btnWriteEAT_, btnLoad2CBX_, btnChartshow_, lblS_, lblR_, lblW_};
  for (std::size_t k = 0; k < kParts; ++k)
    resting.insert(resting.end(), {cbxSize_[k], cbxReader_[k], cbxWriter_[k], lblPartE_[k], lblPartF_[k]});
  // Boundary labels 0 to kParts are covered here; the last label, kParts + 1, keeps its state.
  for (std::size_t k = 0; k <= kParts; ++k) resting.insert(resting.end(), {lblPosE_[k], lblPosF_[k]});
  for (QWidget* widget : resting) widget->setEnabled(!shown);
}

void TfrDataPerm::resizeEvent(QResizeEvent* event) {
  WizardFrame::resizeEvent(event);
  // The panel covers the middle of the page, inset by a sixth of the width and a quarter of the
  // height. For 600×400, it sits at (100, 100) with size 400×200.
  pnlDisable_->setGeometry(rect().adjusted(width() / 6, height() / 4, -width() / 6, -height() / 4));
}

void TfrDataPerm::applyTexts(bool farsi) {
  for (std::size_t k = 0; k <= kParts; ++k) {
    for (QComboBox* box : {cbxReader_[k], cbxWriter_[k]}) {
      // Clearing and refilling drops the earlier reader and writer choices, the last part's boxes
      // included, and each box goes back to kDefaultLevel.
      box->clear();
      for (const TextPair& level : kLevelTexts) box->addItem(Pick(farsi, level));
      box->setCurrentIndex(kDefaultLevel);
    }
    ShowCopy(farsi, lblPartE_[k], lblPartF_[k]);
  }
  for (std::size_t k = 0; k <= kParts + 1; ++k) ShowCopy(farsi, lblPosE_[k], lblPosF_[k]);
  btnWriteEAT_->setText(Pick(farsi, u"اعمال تنظيمات در قفل", u"Set config to Dedi"));
  btnLoad2CBX_->setText(Pick(farsi, u"خواندن تنظيمات از قفل", u"Load Dedi's config"));
  btnChartshow_->setText(Pick(farsi, u"نمايش چارت تنظيمات", u"Show config chart"));
  lblS_->setText(Pick(farsi, u"اندازه", u"Size"));
  lblR_->setText(Pick(farsi, u"خواننده", u"Reader"));
  lblW_->setText(Pick(farsi, u"نويسنده", u"Writer"));
  disableText_->setText(Pick(farsi, kNoTableNotice));
  setLayoutDirection(farsi ? Qt::RightToLeft : Qt::LeftToRight);
  // Boundary labels are redrawn after the language change.
  cbxSize1Change();
}

void TfrDataPerm::lFarsi() { applyTexts(true); }
void TfrDataPerm::lEnglish() { applyTexts(false); }

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
#include "device_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include "message_boxes.h"
#include "named.h"
#include "qt_text.h"
#include "window_texts.h"

namespace keywright::gui {

namespace {

// Tick and cross in a font that has them.
const QString kTick = QStringLiteral("✓");
// A tick marks a configured status line and a cross marks an unconfigured one.
const QString kCross = QStringLiteral("✗");
const QString kMarkFont = QStringLiteral("DejaVu Sans");

// Builds object names such as lblCS1 from a stem and a number.
QString Numbered(const char* stem, std::size_t k) { return QString::fromLatin1(stem) + QString::number(k); }

// The panel is never narrower than this many pixels, however narrow its layout.
constexpr int kLeastWidth = 178;
// The widest item a key can give: every serial byte and the version at their widest.
const QString kWidestItem = QStringLiteral("255.255.255.255 (V.99.99DP)");

// Wide enough for the widest item: none is cut, and the drop-down, no wider
// than the box, never reaches past the window's edge.
int ListWidth(const QComboBox& box) {
  QStyleOptionComboBox option;
  option.initFrom(&box);
  // The width is measured with the left-to-right mark that each list item is given, so the prefix
  // counts toward it.
  const QSize item(box.fontMetrics().horizontalAdvance(QChar(0x200E) + kWidestItem), box.fontMetrics().height());
  // The style adds the arrow, the frame and the margins around the text size.
  return box.style()->sizeFromContents(QStyle::CT_ComboBox, &option, item, &box).width();
}

}  // namespace

DevicePanel::DevicePanel(dedi::TclsHID& core, MessageBoxes& boxes, std::function<bool()> open_reset_dialog,
                         QWidget* parent)
    : QWidget(parent),
      core_(core),
      boxes_(boxes),
      open_reset_dialog_(std::move(open_reset_dialog)),
      farsi_(boxes.Farsi()),
      poller_(core) {
  setObjectName(QStringLiteral("pnlDevices"));
  lblDev_ = Named<QLabel>("lblDev", this);
  cbxDevices_ = Named<QComboBox>("cbxDevices", this);
  cbxDevices_->setLayoutDirection(Qt::LeftToRight);
  // The box is made wide enough for the widest item before the panel's width is fixed from the
  // layout below.
  cbxDevices_->setMinimumWidth(ListWidth(*cbxDevices_));
  lblFlags_ = Named<QLabel>("lblFlags", this);
  QFont bold = lblFlags_->font();
  bold.setBold(true);
  lblFlags_->setFont(bold);
  lblFlags_->setWordWrap(true);

  auto* lines = new QGridLayout;
  lines->setHorizontalSpacing(4);
  lines->setVerticalSpacing(2);
  QFont mark_font(kMarkFont);
  mark_font.setPixelSize(18);
  mark_font.setBold(true);
  for (std::size_t i = 0; i < kStatusLines; ++i) {
    lblCS_[i] = new QLabel(this);
    // The object names number the lines from 1.
    lblCS_[i]->setObjectName(Numbered("lblCS", i + 1));
    lblCS_[i]->setFont(mark_font);
    lblCS_[i]->setFixedWidth(22);
    lblCS_[i]->setAlignment(Qt::AlignCenter);
    lblFlag_[i] = new QLabel(this);
    lblFlag_[i]->setObjectName(Numbered("lblFlag", i + 1));
    lines->addWidget(lblCS_[i], static_cast<int>(i), 0);
    lines->addWidget(lblFlag_[i], static_cast<int>(i), 1);
  }
  lines->setColumnStretch(1, 1);

  imgRefreshButton_ = Named<QToolButton>("imgRefreshButton", this);
  imgRefreshButton_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  imgRefreshButton_->setIconSize(QSize(24, 24));
  imgRefreshButton_->setAutoRaise(true);
  // The refresh button rereads the selected key's status without listing the devices again.
  connect(imgRefreshButton_, &QToolButton::clicked, this, &DevicePanel::UpdateStatus);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(4);
  column->addWidget(lblDev_);
  column->addWidget(cbxDevices_);
  column->addSpacing(8);
  column->addWidget(lblFlags_);
  column->addLayout(lines);
  column->addStretch();
  column->addWidget(imgRefreshButton_, 0, Qt::AlignCenter);
  // The panel keeps a single fixed width of at least kLeastWidth pixels.
  setFixedWidth(std::max(kLeastWidth, column->minimumSize().width()));

  applyTexts();
  // Everything starts disabled; poll enables the list once a listing arrives, and UpdateStatus
  // enables the status lines once a key is selected.
  for (QWidget* w : std::initializer_list<QWidget*>{lblDev_, cbxDevices_, lblFlags_, imgRefreshButton_}) w->setEnabled(false);
  for (std::size_t i = 0; i < kStatusLines; ++i) {
    setMark(i, false);
    lblCS_[i]->setEnabled(false);
    lblFlag_[i]->setEnabled(false);
  }
  // activated fires only when the user chooses an item, not when poll changes the index.
  connect(cbxDevices_, &QComboBox::activated, this, &DevicePanel::comboChanged);

  tmrPollDevice_ = Named<QTimer>("tmrPollDevice", this);
  tmrPollDevice_->setInterval(kPollMilliseconds);
  connect(tmrPollDevice_, &QTimer::timeout, this, &DevicePanel::poll);
  // Polling runs every kPollMilliseconds for the whole life of the panel.
  tmrPollDevice_->start();
}

void DevicePanel::applyTexts() {
  lblDev_->setText(Pick(farsi_, kDetectedDevices));
  cbxDevices_->setPlaceholderText(Pick(farsi_, kSearchingDeviceText));
  lblFlags_->setText(Pick(farsi_, kStatusOfSelected));
  imgRefreshButton_->setToolTip(Pick(farsi_, kRefreshHint));
  for (std::size_t i = 0; i < kStatusLines; ++i) {
    lblFlag_[i]->setText(Pick(farsi_, StatusLines()[i].caption));
    lblFlag_[i]->setToolTip(Pick(farsi_, StatusLines()[i].hint));
  }
}

void DevicePanel::setMark(std::size_t line, bool ticked) {
  lblCS_[line]->setText(ticked ? kTick : kCross);
  lblCS_[line]->setStyleSheet(ticked ? QStringLiteral("color: #1a9a2a;") : QStringLiteral("color: #d01818;"));
}

void DevicePanel::poll() {
  try {
    const auto listing = poller_.Poll();
    // Without a listing, the list and the selection stay as they are.
    if (!listing) return;
    lblDev_->setEnabled(true);
    // The list stays disabled while a run is in progress.
    cbxDevices_->setEnabled(!run_in_progress_);
    {
      // Signals are blocked while the list is rebuilt, and the selection is applied once, by the
      // comboChanged call below.
      const QSignalBlocker quiet(cbxDevices_);
      cbxDevices_->setCurrentIndex(-1);
      cbxDevices_->clear();
      cbxDevices_->setPlaceholderText(Pick(farsi_, listing->count_text));
      // Serial and version read left to right in both languages.
      for (const auto& item : listing->items) cbxDevices_->addItem(QChar(0x200E) + ToQString(item));
      cbxDevices_->setCurrentIndex(listing->chosen ? static_cast<int>(*listing->chosen) : -1);
    }
    // DeviceSerials runs parallel to the items, so a list index picks out its serial.
    DeviceSerials = listing->serials;
    // An enumeration error is reported, but the listing is still applied.
    if (listing->enumeration_error) boxes_.Plain(ToQString(*listing->enumeration_error));
    // Each listing selects the chosen key again and rereads its status, or clears the display when
    // no key is chosen.
    comboChanged();
  } catch (const std::exception& e) {
    // An exception from polling is shown to the user instead of leaving the timer slot.
    boxes_.Plain(QString::fromLocal8Bit(e.what()));
  }
}

void DevicePanel::setRunInProgress(bool running) {
  run_in_progress_ = running;
  // Before the first poll the list has nothing to choose from.
  if (poller_.LastDeviceCount() >= 0) cbxDevices_->setEnabled(!running);
  // std::exchange clears the pending offer, so a status check put off during the run happens once,
  // when the run ends.
  if (!running && std::exchange(offer_after_run_, false)) UpdateStatus();
}

void DevicePanel::comboChanged() {
  const int index = cbxDevices_->currentIndex();
  // A negative index, or one past the known serials, means no key is chosen.
  if (index < 0 || static_cast<std::size_t>(index) >= DeviceSerials.size()) {
    selectAndShow(std::nullopt);
  } else {
    selectAndShow(DeviceSerials[static_cast<std::size_t>(index)]);
  }
}

void DevicePanel::selectAndShow(const std::optional<std::u16string>& serial) {
  if (!serial) {
    showNoSelection();
    return;
  }
  core_.SelectDevice(*serial);
  if (core_.LastError() != 0) {
    const TextPair error = WithErrorText(kSelectDeviceFailedText, core_.Get_ErrDescrFA(), core_.Get_ErrDescr());
    // A failed selection drops the list back to no selection and clears the status display before
    // the error is shown.
    cbxDevices_->setCurrentIndex(-1);
    comboChanged();
    boxes_.Show(MessageKind::Error, error);
    return;
  }
  // On success, the newly selected key's status is read and shown.
  UpdateStatus();
}

void DevicePanel::showNoSelection() {
  lblFlags_->setEnabled(false);
  for (std::size_t i = 0; i < kStatusLines; ++i) {
    setMark(i, false);
    lblCS_[i]->setEnabled(false);
    lblFlag_[i]->setEnabled(false);
  }
  imgRefreshButton_->setEnabled(false);
  const QString none = ToQString(kNoValue);
  // The serial, version and state all show kNoValue, along with a hint to choose a key.
  emit statusChanged(none, none, none, Pick(farsi_, kNoSelectedDeviceHint));
}

void DevicePanel::UpdateStatus() {
  // A key unplugged since it was chosen, or none chosen: nothing to read.
  if (core_.Get_SelectedDevSerial().empty()) {
    showNoSelection();
    return;
  }
  // A call that arrives while a read is under way returns at once, so only one loop runs at a
  // time.
  if (updating_) return;
  updating_ = true;
  // Each pass reads the status flags from the key again; the loop ends when the key is not
  // disabled, when a run puts the offer off, or when no dialog opens.
  for (;;) {
    lblFlags_->setEnabled(true);
    imgRefreshButton_->setEnabled(true);
    const DeviceStatus status = ReadDeviceStatus(StatusFlagTestOn(core_));
    for (std::size_t i = 0; i < kStatusLines; ++i) {
      setMark(i, status.configured[i]);
      lblCS_[i]->setEnabled(true);
      lblFlag_[i]->setEnabled(true);
    }
    const WorkingStateTexts& texts = TextsOf(status.state);
    emit statusChanged(ToQString(core_.Get_SelectedDevSerial()),
                       Pick(farsi_, VersionPanelText(core_.Get_SelectedDevVer())), Pick(farsi_, texts.panel),
                       Pick(farsi_, texts.hint));
    if (texts.warning) boxes_.Show(MessageKind::Warning, *texts.warning);
    // Any state other than Disabled ends the loop.
    if (status.state != WorkingState::Disabled) break;
    if (run_in_progress_) {
      // During a run the offer waits, and setRunInProgress(false) calls UpdateStatus again.
      offer_after_run_ = true;
      break;
    }
    // Open already (from the menu or the mode page): it offers itself again when it closes.
    if (!open_reset_dialog_()) break;
    // Closed: it comes back as long as the key stays disabled.
  }
  updating_ = false;
}

// Rereads the status, which offers the reset dialog again as long as the key stays disabled.
void DevicePanel::resetDialogClosed() { UpdateStatus(); }

}  // namespace keywright::gui

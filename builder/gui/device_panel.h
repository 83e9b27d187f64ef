// SPDX-License-Identifier: Apache-2.0
// The device panel: the keys plugged in (polled every 1200 ms), the chosen
// key selected in the core, and its state: a tick or cross per configured
// item and its working state, with the warnings of the states only the
// maker can repair and the reset and enable dialog for a disabled key.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keywright/device_list.h"
#include "keywright/device_status.h"

class QComboBox;
class QLabel;
class QTimer;
class QToolButton;

namespace keywright::gui {

class MessageBoxes;

class DevicePanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPollMilliseconds = 1200;

  // `open_reset_dialog` shows the reset and enable dialog modally; false
  // when it cannot open now (a key is being programmed, or it is open already).
  DevicePanel(dedi::TclsHID& core, MessageBoxes& boxes, std::function<bool()> open_reset_dialog,
              QWidget* parent = nullptr);

  // Refreshes the panel and the status bar from the selected key.
  void UpdateStatus();
  // The reset and enable dialog, opened from elsewhere, has closed: a key
  // still disabled gets it offered again.
  void resetDialogClosed();
  // The combo box's change event: selects the chosen key, or shows that none is.
  void comboChanged();
  void poll();
  // While a key is being programmed no other key may be chosen, and a key
  // that turns disabled is offered the reset and enable dialog only once the
  // run has ended and its outcome has been shown.
  void setRunInProgress(bool running);

 signals:
  // Status bar panels 0 to 2 and its hint.
  void statusChanged(const QString& serial, const QString& version, const QString& state, const QString& hint);

 private:
  void selectAndShow(const std::optional<std::u16string>& serial);
  void showNoSelection();
  void setMark(std::size_t line, bool ticked);
  void applyTexts();

  dedi::TclsHID& core_;
  MessageBoxes& boxes_;
  std::function<bool()> open_reset_dialog_;
  bool farsi_;
  DevicePoller poller_;
  std::vector<std::u16string> DeviceSerials;
  // A status refresh waiting in a box or the dialog is not started again
  // by the poll or a frame change.
  bool updating_ = false;
  bool run_in_progress_ = false;
  // A refresh during the run found the key disabled: offer the dialog when it ends.
  bool offer_after_run_ = false;

  QLabel* lblDev_;
  QComboBox* cbxDevices_;
  QLabel* lblFlags_;
  std::array<QLabel*, kStatusLines> lblCS_{};
  std::array<QLabel*, kStatusLines> lblFlag_{};
  QToolButton* imgRefreshButton_;
  QTimer* tmrPollDevice_;
};

}  // namespace keywright::gui

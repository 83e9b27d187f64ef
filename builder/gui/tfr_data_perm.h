// SPDX-License-Identifier: Apache-2.0
// The data permission page: five parts of the data memory with a size, a
// reader and a writer level each, the sixth taking the rest, and where each
// part begins and ends.
#pragma once

#include <QComboBox>

#include <array>
#include <string>

#include "keywright/permission_layout.h"
#include "wizard_frame.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace keywright::gui {

class TfrDataPerm : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrDataPerm(QWidget* parent = nullptr);

  // Apply the language (reader and writer boxes back to level 2), then the boundaries.
  void lFarsi() override;
  void lEnglish() override;

  PartChoices choices() const;
  // The boxes of parts 1 to 5; the boundaries follow.
  void setChoices(const PartChoices& choices);
  std::u16string permissionText() const { return BuildPermissionText(choices()); }
  Boundaries boundaries() const { return CalculateBoundaries(choices()); }
  // Write and load act on the key at once: manual mode only.
  void showKeyButtons(bool shown);
  // A key without a permission table: the notice covers the page and its controls rest.
  void showNoTableNotice(bool shown);

  // The size boxes' handler.
  void cbxSize1Change();

 signals:
  void writeRequested();
  void loadRequested();
  void chartRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTexts(bool farsi);

  std::array<QComboBox*, kParts> cbxSize_{};
  std::array<QComboBox*, kParts + 1> cbxReader_{};
  std::array<QComboBox*, kParts + 1> cbxWriter_{};
  std::array<QLabel*, kParts + 2> lblPosE_{};
  std::array<QLabel*, kParts + 2> lblPosF_{};
  std::array<QLabel*, kParts + 1> lblPartE_{};
  std::array<QLabel*, kParts + 1> lblPartF_{};
  QLineEdit* txtSizeEx_;
  QLabel* lblS_;
  QLabel* lblR_;
  QLabel* lblW_;
  QPushButton* btnWriteEAT_;
  QPushButton* btnLoad2CBX_;
  QPushButton* btnChartshow_;
  QFrame* pnlDisable_;
  QLabel* disableText_;
};

}  // namespace keywright::gui

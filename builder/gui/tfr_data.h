// SPDX-License-Identifier: Apache-2.0
// The data editor: the 400 default bytes of a key's data memory in four
// views, with fill, clear, load and save, and in the manual mode read from
// and write to the key.
#pragma once

#include <string>

#include "keywright/data_block.h"
#include "keywright/step_actions.h"
#include "wizard_frame.h"

class QCheckBox;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace keywright::gui {

class DataGridView;

class TfrData : public WizardFrame {
  Q_OBJECT

 public:
  explicit TfrData(QWidget* parent = nullptr);

  void lFarsi() override;
  void lEnglish() override;

  std::u16string DataHEXStr() const { return block_.DataHEXStr(); }
  // Does not refresh the views; pgcDataChange does.
  void setDataHEXStr(std::u16string_view text) { block_.SetDataHEXStr(text); }
  void pgcDataChange();
  // Read and write act on the key at once: manual mode only.
  void showKeyButtons(bool shown);
  // Where the page's error boxes go.
  void setDialog(UserDialog* dialog) { dialog_ = dialog; }

 signals:
  void readRequested();
  void writeRequested();

 private:
  void applyTexts(bool farsi);
  void fill();
  void open();
  void save();
  void editStringView();
  void showError(const TextPair& text);

  bool farsi_ = true;
  UserDialog* dialog_ = nullptr;
  DataBlock block_;
  QTabWidget* pgcData_;
  QWidget* TabHexView_;
  QWidget* TabDecimalView_;
  QWidget* TabCharacterView_;
  QWidget* TabStringView_;
  DataGridView* grdHexDecimal_;
  DataGridView* grdDecimalView_;
  DataGridView* grdCharacterView_;
  QPlainTextEdit* memDataBlock_;
  QToolButton* sbtFill_;
  QToolButton* sbtClear_;
  QToolButton* sbtOpen_;
  QToolButton* sbtSave_;
  QToolButton* sbtRead_;
  QToolButton* sbtWrite_;
  QCheckBox* ChkMouseTracking_;
};

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
// The editor of a data grid's cell: applies every change at once and
// follows the grid's key rules (allowed characters, Enter moving on,
// Backspace in an empty cell moving back).
#pragma once

#include <QStyledItemDelegate>

namespace keywright::gui {

class DataGridView;

class DataCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit DataCellDelegate(DataGridView* grid);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DataGridView* grid_;
};

}  // namespace keywright::gui

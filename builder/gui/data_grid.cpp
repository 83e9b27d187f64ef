// SPDX-License-Identifier: Apache-2.0
#include "data_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "data_cell_delegate.h"
#include "keywright/data_block.h"
#include "qt_text.h"

namespace keywright::gui {

DataGridView::DataGridView(DataGrid kind, QWidget* parent)
    : QTableWidget(static_cast<int>(kDataRows), static_cast<int>(kDataColumns), parent), kind_(kind) {
  // The grid is the delegate's parent, so the delegate lives as long as the grid.
  setItemDelegate(new DataCellDelegate(this));
  // CurrentChanged opens an editor as soon as a cell becomes current, so moving there by key or by
  // hovering goes straight into typing.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                  QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTabKeyNavigation(true);
  horizontalHeader()->setMinimumSectionSize(16);
  // Decimal grids get wider columns than the other kinds.
  horizontalHeader()->setDefaultSectionSize(kind == DataGrid::Decimal ? 30 : 24);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(16);
  verticalHeader()->setDefaultSectionSize(20);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  if (kind == DataGrid::Character) setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Addresses read left to right in both languages.
  setLayoutDirection(Qt::LeftToRight);
  // The viewport must track the mouse for mouseMoveEvent to arrive while no button is held.
  viewport()->setMouseTracking(true);
  for (int row = 0; row < rowCount(); ++row)
    for (int column = 0; column < columnCount(); ++column) setItem(row, column, new QTableWidgetItem);
  writeLabels();
}

void DataGridView::writeLabels() {
  QStringList columns;
  QStringList rows;
  // The labels are built from the same 1-based column and row numbers that DataBlock uses.
  for (std::size_t c = 1; c <= kDataColumns; ++c) columns << ToQString(DataBlock::ColumnLabel(c));
  for (std::size_t r = 1; r <= kDataRows; ++r) rows << ToQString(DataBlock::RowLabel(r));
  setHorizontalHeaderLabels(columns);
  setVerticalHeaderLabels(rows);
}

void DataGridView::setCellTexts(const std::function<QString(std::size_t index)>& text_of) {
  {
    // Blocking the model's signals stops one change notice per cell; a single notice for the whole
    // range follows.
    const QSignalBlocker quiet(model());
    for (std::size_t r = 1; r <= kDataRows; ++r)
      for (std::size_t c = 1; c <= kDataColumns; ++c)
        item(static_cast<int>(r - 1), static_cast<int>(c - 1))->setText(text_of(DataBlock::CellIndex(c, r)));
  }
  // One change for the whole grid: the view repaints it and the editor open
  // on the current cell takes the new text (it would go on showing the old one).
  emit model()->dataChanged(model()->index(0, 0), model()->index(rowCount() - 1, columnCount() - 1));
}

void DataGridView::moveTo(GridCell cell) {
  // GridCell numbers from 1 and the table numbers from 0.
  setCurrentCell(static_cast<int>(cell.row) - 1, static_cast<int>(cell.column) - 1);
}

void DataGridView::mouseMoveEvent(QMouseEvent* event) {
  // Hovering moves the focus and the current cell only when tracking is on and the grid could take
  // focus anyway.
  if (tracking_ && isEnabled() && focusPolicy() != Qt::NoFocus) {
    const QModelIndex under = indexAt(event->position().toPoint());
    if (under.isValid()) {
      setFocus();
      setCurrentCell(under.row(), under.column());
    }
  }
  QTableWidget::mouseMoveEvent(event);
}

void DataGridView::keyPressEvent(QKeyEvent* event) {
  // Without an open editor the same rules hold: a dropped key opens nothing.
  if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
    // The rule is asked as if the cell were not empty, since only the Drop case matters here.
    const auto outcome = CellKeyRule(kind_, CellKey::Printable, event->text().at(0).unicode(), false);
    if (outcome.effect == CellKeyEffect::Drop) return;
  }
  // An allowed key reaches the table, where AnyKeyPressed opens an editor.
  QTableWidget::keyPressEvent(event);
}

}  // namespace keywright::gui

// SPDX-License-Identifier: Apache-2.0
// One of the data editor's grids: 16 columns by 25 rows of data cells with
// the addresses as header labels, an editor on the current cell, the grid's
// key rules, and mouse tracking.
#pragma once

#include <QString>
#include <QTableWidget>

#include <cstddef>
#include <functional>
#include <optional>

#include "keywright/data_grid_keys.h"

namespace keywright::gui {

class DataGridView : public QTableWidget {
  Q_OBJECT

 public:
  // Called as a cell's text changes; gives the text the cell must show
  // instead, if any.
  using EditHandler = std::function<std::optional<QString>(std::size_t index, const QString& text)>;

  DataGridView(DataGrid kind, QWidget* parent = nullptr);

  DataGrid kind() const { return kind_; }
  void setEditHandler(EditHandler handler) { on_edit_ = std::move(handler); }
  void setMouseTrackingOn(bool on) { tracking_ = on; }
  // Fills every data cell without calling the edit handler.
  void setCellTexts(const std::function<QString(std::size_t index)>& text_of);
  void writeLabels();
  void moveTo(GridCell cell);

  std::optional<QString> edited(std::size_t index, const QString& text) const {
    return on_edit_ ? on_edit_(index, text) : std::nullopt;
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  DataGrid kind_;
  EditHandler on_edit_;
  bool tracking_ = false;
};

}  // namespace keywright::gui

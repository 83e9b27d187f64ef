// SPDX-License-Identifier: Apache-2.0
#include "data_cell_delegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "data_grid.h"
#include "keywright/data_block.h"

namespace keywright::gui {

namespace {

std::optional<CellKey> CellKeyOf(const QKeyEvent& event) {
  // Return and the keypad Enter key are treated alike.
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return CellKey::Enter;
  if (event.key() == Qt::Key_Backspace) return CellKey::Backspace;
  // Keys without a character (arrows, Tab, Delete) keep their usual meaning.
  if (event.text().isEmpty() || !event.text().at(0).isPrint()) return std::nullopt;
  // Only the first character of the key's text is judged.
  return CellKey::Printable;
}

}  // namespace

DataCellDelegate::DataCellDelegate(DataGridView* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* DataCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  // Each cell of a Character grid holds a single character.
  if (grid_->kind() == DataGrid::Character) editor->setMaxLength(1);
  // Table indices start at zero, while DataBlock numbers cells from 1 by column and row.
  const std::size_t cell = DataBlock::CellIndex(static_cast<std::size_t>(index.column()) + 1,
                                                static_cast<std::size_t>(index.row()) + 1);
  // textEdited fires only for user edits and not for the setText below, so showing the handler's
  // replacement text does not call the handler again.
  connect(editor, &QLineEdit::textEdited, this, [this, editor, cell](const QString& text) {
    if (const auto shown = grid_->edited(cell, text)) editor->setText(*shown);
    // Each keystroke is committed to the model at once; commitData is a non-const signal, which is
    // why this const method needs the const_cast.
    emit const_cast<DataCellDelegate*>(this)->commitData(editor);
  });
  // The filter sees the editor's key presses before the line edit does.
  editor->installEventFilter(const_cast<DataCellDelegate*>(this));
  return editor;
}

void DataCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Committing each change updates the model, which calls this again: a cell
  // being typed into keeps its text and caret.
  auto* line = static_cast<QLineEdit*>(editor);
  const QString value = index.data(Qt::EditRole).toString();
  if (line->text() == value) return;
  line->setText(value);
  // Text set from outside is selected, so the next keystroke replaces it.
  line->selectAll();
}

bool DataCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  auto* editor = qobject_cast<QLineEdit*>(watched);
  // Anything other than a key press on a line edit gets the default handling.
  if (!editor || event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(watched, event);
  const auto& key_event = *static_cast<QKeyEvent*>(event);
  const auto key = CellKeyOf(key_event);
  if (!key) return QStyledItemDelegate::eventFilter(watched, event);

  // A key that is not printable passes a zero character to the rule.
  const char16_t character = key == CellKey::Printable ? key_event.text().at(0).unicode() : u'\0';
  // Whether the editor is empty lets the rule tell Backspace in an empty cell apart from ordinary
  // deletion.
  const CellKeyOutcome outcome = CellKeyRule(grid_->kind(), *key, character, editor->text().isEmpty());
  // The current cell, converted to the 1-based numbering that NextCell and PreviousCell use.
  const GridCell here{static_cast<std::size_t>(grid_->currentColumn()) + 1,
                      static_cast<std::size_t>(grid_->currentRow()) + 1};
  switch (outcome.effect) {
    case CellKeyEffect::Drop:
      // A dropped key is eaten and never reaches the editor.
      return true;
    case CellKeyEffect::Type:
      // Backspace, and any printable key the rule leaves unchanged, get the line edit's normal
      // handling.
      if (*key != CellKey::Printable || outcome.typed == character) return QStyledItemDelegate::eventFilter(watched, event);
      {
        // Typed again as the rule wants it (hexadecimal letters in upper case).
        QKeyEvent typed(QEvent::KeyPress, key_event.key(), key_event.modifiers(), QString(QChar(outcome.typed)));
        // sendEvent passes the new event through this filter again before the editor sees it; the
        // original key is eaten.
        QApplication::sendEvent(editor, &typed);
      }
      return true;
    case CellKeyEffect::MoveNext:
      grid_->moveTo(NextCell(here));
      return true;
    case CellKeyEffect::MovePrevious:
      grid_->moveTo(PreviousCell(here));
      return true;
  }
  // Reached only for an effect value outside the enumerators, and the key is eaten.
  return true;
}

}  // namespace keywright::gui

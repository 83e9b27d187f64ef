// SPDX-License-Identifier: Apache-2.0
#include "keywright/data_grid_keys.h"

#include "keywright/data_block.h"

namespace keywright {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexLetter(char16_t c) { return (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }
// Only a to f are shifted to upper case; every other character comes back unchanged, which is
// enough because the only caller passes characters that IsHexLetter accepted.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'f' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

// The checks run in order. Enter moves on in every grid. The character grid types any other key as
// it is. Elsewhere, Backspace erases in a filled cell and moves back from an empty one. For
// example, 'a' in the hexadecimal grid types 'A', while 'a' in the decimal grid is dropped.
CellKeyOutcome CellKeyRule(DataGrid grid, CellKey key, char16_t character, bool cell_empty) {
  if (key == CellKey::Enter) return {CellKeyEffect::MoveNext};
  if (grid == DataGrid::Character) return {CellKeyEffect::Type, character};
  if (key == CellKey::Backspace) return {cell_empty ? CellKeyEffect::MovePrevious : CellKeyEffect::Type, character};
  if (IsDigit(character)) return {CellKeyEffect::Type, character};
  if (grid == DataGrid::Hexadecimal && IsHexLetter(character)) return {CellKeyEffect::Type, Upper(character)};
  return {CellKeyEffect::Drop};
}

GridCell NextCell(GridCell cell) {
  if (cell.column < kDataColumns) return {cell.column + 1, cell.row};
  // Past the last column it wraps to column 1 of the next row, and past row kDataRows to row 1, so
  // (16,25) becomes (1,1).
  return {1, cell.row < kDataRows ? cell.row + 1 : 1};
}

GridCell PreviousCell(GridCell cell) {
  if (cell.column > 1) return {cell.column - 1, cell.row};
  // The mirror of NextCell: (1,1) becomes (kDataColumns, kDataRows), that is (16,25).
  return {kDataColumns, cell.row > 1 ? cell.row - 1 : kDataRows};
}

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
// The keys the data editor's grids take: the hexadecimal grid only
// hexadecimal digits, the decimal grid only digits, Enter moving on and
// Backspace in an empty cell moving back.
#pragma once

#include <cstddef>

namespace keywright {

enum class DataGrid { Hexadecimal, Decimal, Character };

enum class CellKey { Printable, Backspace, Enter };

enum class CellKeyEffect {
  Drop,          // the key does nothing
  Type,          // the key reaches the cell (as `typed`)
  MoveNext,      // focus to the next cell
  MovePrevious,  // focus to the previous cell
};

struct CellKeyOutcome {
  CellKeyEffect effect;
  char16_t typed = 0;  // hexadecimal letters in upper case
};

CellKeyOutcome CellKeyRule(DataGrid grid, CellKey key, char16_t character, bool cell_empty);

// A data cell: column 1..16, row 1..25.
struct GridCell {
  std::size_t column;
  std::size_t row;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The cell to the right, from the last column the first of the next row,
// from the last cell the first.
GridCell NextCell(GridCell cell);
// The cell to the left, from the first column the last of the previous row,
// from the first row the last row.
GridCell PreviousCell(GridCell cell);

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
// The 400 bytes a key's data memory receives by default, with the rules of
// the data editor: the hexadecimal text form, the cell and text edits, the
// fill answer, and the raw 400-byte data file.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keywright/token_detail.h"

namespace keywright {

inline constexpr std::size_t kDataColumns = 16;
inline constexpr std::size_t kDataRows = 25;
inline constexpr std::u16string_view kUntitledDataFile = u"_untitleData.txt";

class DataBlock {
 public:
  using MEMDEV = std::array<std::uint8_t, kDataBlockSize>;

  const MEMDEV& fMemList() const { return bytes_; }

  // 800 upper-case hexadecimal digits.
  std::u16string DataHEXStr() const;
  // Consecutive digit pairs from byte 0 on, up to the first pair that is not
  // hexadecimal; a lone last digit is ignored; bytes not covered keep their values.
  void SetDataHEXStr(std::u16string_view text);

  void Fill(std::uint8_t value);
  // The Clear button: all spaces.
  void Clear() { Fill(0x20); }

  // The byte the fill prompt's answer asks for; nullopt fills nothing.
  // "#65" is the decimal byte 65 (0 when 256 or more), "AB" the byte of 'A'.
  static std::optional<std::uint8_t> FillValueOf(std::u16string_view answer);

  // Grid cells: column 1..16, row 1..25 (row and column 0 hold labels).
  static std::size_t CellIndex(std::size_t column, std::size_t row) { return (row - 1) * kDataColumns + (column - 1); }
  static std::u16string ColumnLabel(std::size_t column);
  static std::u16string RowLabel(std::size_t row);

  std::u16string HexCellText(std::size_t index) const;
  std::u16string DecimalCellText(std::size_t index) const;
  std::u16string CharacterCellText(std::size_t index) const;
  // The text page: every byte as one character, shown up to the first byte 0.
  // A text box turns a carriage return into a line break (one with a line
  // feed after it), which would shift every later byte, so it shows as the
  // symbol U+240D, whose low byte is the carriage return again.
  static constexpr std::uint8_t kCarriageReturn = 0x0D;
  static constexpr char16_t kCarriageReturnSymbol = u'\u240D';
  std::u16string StringViewText() const;

  // Edits, applied as typed. The numeric cells return the text the cell must
  // show instead when the number does not fit a byte.
  std::optional<std::u16string> EditHexCell(std::size_t index, std::u16string_view text);
  std::optional<std::u16string> EditDecimalCell(std::size_t index, std::u16string_view text);
  void EditCharacterCell(std::size_t index, std::u16string_view text);
  void EditStringView(std::u16string_view text);

  // The raw data file: exactly the 400 bytes, no header. A short file still
  // replaces the bytes it holds and reports failure. Success is remembered
  // as the file to propose next.
  bool LoadRawFile(const QString& path);
  bool SaveRawFile(const QString& path);
  QString ProposedFileName() const;
  void ForgetFileName() { remembered_file_.clear(); }

 private:
  MEMDEV bytes_{};
  QString remembered_file_;
};

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
#include "keywright/data_block.h"

#include <algorithm>

#include "dedi/ConvertorUnit.h"
#include "keywright/file_io.h"

namespace keywright {

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Two uppercase hex digits from the low byte of `value`, for example 171 gives "AB".
std::u16string TwoHexDigits(unsigned value) { return {kHexDigits[(value >> 4) & 0x0Fu], kHexDigits[value & 0x0Fu]}; }

std::u16string Decimal(unsigned value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

std::uint8_t LowByte(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

std::u16string DataBlock::DataHEXStr() const {
  std::u16string text;
  text.reserve(2 * bytes_.size());
  for (std::uint8_t b : bytes_) text += TwoHexDigits(b);
  return text;
}

// Reads digit pairs from the start. The first pair with a non-hex digit stops parsing, leaving
// earlier bytes set and later bytes untouched. A trailing odd digit and text beyond the block are
// ignored.
void DataBlock::SetDataHEXStr(std::u16string_view text) {
  for (std::size_t k = 0; k < bytes_.size() && 2 * k + 1 < text.size(); ++k) {
    const int high = HexValue(text[2 * k]);
    const int low = HexValue(text[2 * k + 1]);
    if (high < 0 || low < 0) return;
    bytes_[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
}

void DataBlock::Fill(std::uint8_t value) { bytes_.fill(value); }

// Without a leading '#', the result is the low byte of the first character's code, for example "A"
// gives 65. With '#', every '#' is removed and the rest is parsed; unparsable text or a value of
// 256 or more gives 0.
std::optional<std::uint8_t> DataBlock::FillValueOf(std::u16string_view answer) {
  if (answer.empty()) return std::nullopt;
  if (answer.front() != u'#') return LowByte(answer.front());
  std::u16string number(answer);
  std::erase(number, u'#');
  const std::int64_t value = dedi::ParsePlatformInteger(number).value_or(0);
  return value < 256 ? LowByte(value) : std::uint8_t{0};
}

// Labels are 1-based and shown 0-based in hex, so column 1 shows "00" and row 17 shows "10".
std::u16string DataBlock::ColumnLabel(std::size_t column) { return TwoHexDigits(static_cast<unsigned>(column - 1)); }
std::u16string DataBlock::RowLabel(std::size_t row) { return TwoHexDigits(static_cast<unsigned>(row - 1)); }

std::u16string DataBlock::HexCellText(std::size_t index) const { return TwoHexDigits(bytes_[index]); }
std::u16string DataBlock::DecimalCellText(std::size_t index) const { return Decimal(bytes_[index]); }
std::u16string DataBlock::CharacterCellText(std::size_t index) const {
  return std::u16string(1, static_cast<char16_t>(bytes_[index]));
}

// Stops at the first zero byte, and carriage returns are shown as kCarriageReturnSymbol.
std::u16string DataBlock::StringViewText() const {
  std::u16string text;
  for (std::uint8_t b : bytes_) {
    if (b == 0) break;
    text += b == kCarriageReturn ? kCarriageReturnSymbol : static_cast<char16_t>(b);
  }
  return text;
}

// Blank or unparsable text stores 0. A value of 256 or more clears the byte and returns the text
// the cell should show instead; nullopt means the typed text stands.
std::optional<std::u16string> DataBlock::EditHexCell(std::size_t index, std::u16string_view text) {
  const std::u16string digits(TrimBlanks(text));
  const std::int64_t value = digits.empty() ? 0 : dedi::ParsePlatformInteger(u"$" + digits).value_or(0);
  if (value >= 256) {
    bytes_[index] = 0;
    return u"00";
  }
  bytes_[index] = LowByte(value);
  return std::nullopt;
}

std::optional<std::u16string> DataBlock::EditDecimalCell(std::size_t index, std::u16string_view text) {
  const std::int64_t value = dedi::ParsePlatformInteger(TrimBlanks(text)).value_or(0);
  if (value >= 256) {
    bytes_[index] = 0;
    return u"0";
  }
  bytes_[index] = LowByte(value);
  return std::nullopt;
}

// Empty text stores the space code; otherwise the low byte of the first character's code is
// stored.
void DataBlock::EditCharacterCell(std::size_t index, std::u16string_view text) {
  bytes_[index] = LowByte(text.empty() ? u' ' : text.front());
}

// Overwrites only the first min(text length, block size) bytes and keeps the rest.
void DataBlock::EditStringView(std::u16string_view text) {
  const std::size_t reach = std::min(text.size(), bytes_.size());
  for (std::size_t i = 0; i < reach; ++i) bytes_[i] = LowByte(text[i]);
}

// Reads up to the block size. A shorter file still overwrites its leading bytes, but returns false
// and does not remember the path.
bool DataBlock::LoadRawFile(const QString& path) {
  const auto bytes = ReadFileStart(path, static_cast<qint64>(bytes_.size()));
  if (!bytes) return false;
  for (qsizetype i = 0; i < bytes->size(); ++i) bytes_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes->at(i));
  if (static_cast<std::size_t>(bytes->size()) < bytes_.size()) return false;
  remembered_file_ = path;
  return true;
}

bool DataBlock::SaveRawFile(const QString& path) {
  const QByteArray bytes(reinterpret_cast<const char*>(bytes_.data()), static_cast<qsizetype>(bytes_.size()));
  if (!WriteFileAtomically(path, bytes)) return false;
  remembered_file_ = path;
  return true;
}

// Falls back to kUntitledDataFile until a load or save succeeds.
QString DataBlock::ProposedFileName() const {
  return remembered_file_.isEmpty() ? QString::fromStdU16String(std::u16string(kUntitledDataFile)) : remembered_file_;
}

}  // namespace keywright

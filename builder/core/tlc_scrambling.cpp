// SPDX-License-Identifier: Apache-2.0
#include "keywright/tlc_scrambling.h"

#include <algorithm>
#include <array>

#include "keywright/tlc_format.h"

namespace keywright {

namespace {

// Only the low eight bits of the combined value are kept, so a position above 255 wraps: i = 300
// contributes 300 & 0xFF = 44.
std::uint8_t Xor3(unsigned a, unsigned b, unsigned c) { return static_cast<std::uint8_t>((a ^ b ^ c) & 0xFFu); }

// Drops the high byte of a UTF-16 unit, so U+0141 becomes 0x41; writing and reading both lose it,
// which is why ReducePassword applies it too.
std::uint8_t LowByte(char16_t c) { return static_cast<std::uint8_t>(c & 0xFFu); }

// Blanks and control characters off both ends.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Writes exactly kPasswordAreaSize bytes whatever the password's length: a longer password is cut,
// and a shorter one is padded with zero bytes that TakePassword drops again after unscrambling.
void PutPassword(std::vector<std::uint8_t>& out, std::u16string_view password, std::span<const std::uint8_t> key) {
  for (std::size_t i = 0; i < tlc::kPasswordAreaSize; ++i) {
    const std::uint8_t c = i < password.size() ? LowByte(password[i]) : 0;
    // Past the key the trailer's key area holds zeros, and so does K for the reader.
    const std::uint8_t k = i < key.size() ? key[i] : 0;
    // Each byte is nibble-swapped, then mixed with its position and the key byte at the same
    // index; TakePassword undoes the XORs first and the swap last.
    out.push_back(Xor3(SwapNibbles(c), static_cast<unsigned>(i), k));
  }
}

// Inverse of PutPassword: every byte that comes out zero is skipped, so the padding vanishes, and
// so does any zero byte inside the password.
std::u16string TakePassword(std::span<const std::uint8_t> area, const std::array<std::uint8_t, tlc::kKeyAreaSize>& key) {
  std::u16string password;
  for (std::size_t i = 0; i < tlc::kPasswordAreaSize; ++i) {
    const std::uint8_t c = SwapNibbles(Xor3(area[i], static_cast<unsigned>(i), key[i]));
    if (c != 0) password += static_cast<char16_t>(c);
  }
  return password;
}

}  // namespace

// Its own inverse: 0x12 becomes 0x21 and then 0x12 again, which lets the reader undo every step
// with the same function.
std::uint8_t SwapNibbles(std::uint8_t b) { return static_cast<std::uint8_t>(((b & 0x0Fu) << 4) | (b >> 4)); }

std::vector<std::uint8_t> MakeFileKey(QRandomGenerator& random) {
  // Draws a length from kMinDrawnKeyLength to kMaxKeyLength inclusive, since bounded's upper end
  // is exclusive (hence the + 1); the max below raises it to kMinKeyLength if the drawn range
  // starts lower.
  const auto drawn = static_cast<std::size_t>(random.bounded(static_cast<quint32>(tlc::kMinDrawnKeyLength),
                                                             static_cast<quint32>(tlc::kMaxKeyLength + 1)));
  const std::size_t length = std::max(drawn, tlc::kMinKeyLength);
  std::vector<std::uint8_t> key(length);
  for (std::size_t k = 0; k < length; ++k) {
    const auto noise = static_cast<std::uint8_t>(random.bounded(255u));  // 0..254
    const std::uint8_t text = k < tlc::kKeyMixingText.size() ? static_cast<std::uint8_t>(tlc::kKeyMixingText[k]) : 0;
    // Key bytes past the end of kKeyMixingText come from the noise alone, because the text
    // contributes zero there.
    key[k] = static_cast<std::uint8_t>(SwapNibbles(text) ^ SwapNibbles(noise));
  }
  return key;
}

std::u16string ReducePassword(std::u16string_view password) {
  std::u16string reduced;
  // Mirrors what the file keeps of a password, so a typed password compares equal to the one read
  // back: at most kPasswordAreaSize units, low bytes only, with zeros left out.
  for (std::size_t i = 0; i < std::min(password.size(), tlc::kPasswordAreaSize); ++i) {
    const std::uint8_t c = LowByte(password[i]);
    if (c != 0) reduced += static_cast<char16_t>(c);
  }
  return reduced;
}

std::vector<std::uint8_t> ScrambleConfig(std::span<const std::uint8_t> document, std::u16string_view supervisor,
                                         std::u16string_view op, std::span<const std::uint8_t> key) {
  std::vector<std::uint8_t> out;
  out.reserve(document.size() + tlc::kWrapperSize);
  for (std::size_t p = 0; p < document.size(); ++p)
    out.push_back(Xor3(SwapNibbles(document[p]), (p + 1) & 0xFFu, key[p % key.size()]));
  // After the body comes the wrapper, in this order: the header, the supervisor area, the operator
  // area, the key area and the length byte.
  for (char h : tlc::kHeaderText) out.push_back(SwapNibbles(static_cast<std::uint8_t>(h)));
  PutPassword(out, supervisor, key);
  PutPassword(out, op, key);
  // The key area has a fixed size, and places past the key hold zero, so the reader's fixed-size
  // key array gets zeros there.
  for (std::size_t k = 0; k < tlc::kKeyAreaSize; ++k) out.push_back(k < key.size() ? SwapNibbles(key[k]) : 0);
  // The last byte stores the key length, which the reader needs in order to repeat the key over
  // the body.
  out.push_back(Xor3(SwapNibbles(static_cast<std::uint8_t>(key.size())), 1u, tlc::kKeyLengthMask));
  return out;
}

std::optional<UnscrambledConfig> UnscrambleConfig(std::span<const std::uint8_t> file) {
  // A file too short to hold the wrapper is not a scrambled file.
  if (file.size() < tlc::kWrapperSize) return std::nullopt;
  const std::size_t body_size = file.size() - tlc::kWrapperSize;

  std::string header;
  for (std::uint8_t b : file.subspan(body_size, tlc::kHeaderSize)) header += static_cast<char>(SwapNibbles(b));
  // Blanks and control characters at either end are ignored, so only the header's visible text has
  // to match.
  if (TrimControls(header) != TrimControls(tlc::kHeaderText)) return std::nullopt;

  const auto trailer = file.subspan(body_size + tlc::kHeaderSize, tlc::kTrailerSize);
  const std::size_t key_length = SwapNibbles(Xor3(trailer[tlc::kKeyLengthOffset], 1u, tlc::kKeyLengthMask));
  // A damaged length byte must not send the reader past the key area.
  if (key_length == 0 || key_length > tlc::kKeyAreaSize) return std::nullopt;
  std::array<std::uint8_t, tlc::kKeyAreaSize> key{};
  // All kKeyAreaSize bytes are read because the password areas were mixed with zeros past the key;
  // the body uses only the first key_length of them.
  for (std::size_t k = 0; k < tlc::kKeyAreaSize; ++k) key[k] = SwapNibbles(trailer[tlc::kKeyOffset + k]);

  UnscrambledConfig result;
  result.supervisor_password = TakePassword(trailer.subspan(tlc::kSupervisorOffset, tlc::kPasswordAreaSize), key);
  result.operator_password = TakePassword(trailer.subspan(tlc::kOperatorOffset, tlc::kPasswordAreaSize), key);
  result.document.resize(body_size);
  for (std::size_t p = 0; p < body_size; ++p)
    result.document[p] = SwapNibbles(Xor3(file[p], (p + 1) & 0xFFu, key[p % key_length]));
  return result;
}

}  // namespace keywright

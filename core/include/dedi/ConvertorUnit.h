// SPDX-License-Identifier: Apache-2.0
// Conversions between the text forms of byte strings: dotted decimal
// (10.27.44.61), hexadecimal pairs and one character per byte. None of them
// touches a device or the error number.
//
// A conversion that returns nullopt leaves its caller's result as it was
// (empty input, a wrong item, a length the input cannot supply).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dedi {

std::optional<std::u16string> ConvStringToDelimiteredString(std::u16string_view strCnv, std::uint16_t ALen,
                                                            std::u16string_view DSep);
std::optional<std::u16string> ConvDelimiteredStringToString(std::u16string_view strDCnv, std::uint16_t ALen,
                                                            std::u16string_view DSep);
std::optional<std::u16string> ConvHexStringToDelimiteredString(std::u16string_view strHCnv, std::uint16_t ALen,
                                                               std::u16string_view DSep);
std::optional<std::u16string> ConvDelimiteredStringToHexString(std::u16string_view strDCnv, std::uint16_t ALen,
                                                               std::u16string_view DSep, std::u16string_view HSep);
std::optional<std::u16string> ConvStringToHEXString(std::u16string_view strCnv, std::uint16_t ALen,
                                                    std::u16string_view HSep);
std::optional<std::u16string> ConvHEXStringToString(std::u16string_view strHCnv, std::uint16_t ALen);

// Fills dest from dotted decimal text; items that are not numbers from 0 to
// 255 give 0, bytes the text does not supply are 0. Never fails.
void ParseDottedBytes(std::u16string_view text, std::span<std::uint8_t> dest);

// Splits text with the platform's non-strict delimited-text rules (white space
// also separates, quoted items keep delimiters and spaces).
std::vector<std::u16string> SplitDelimitedText(std::u16string_view text, char16_t delimiter);

// The platform's integer syntax: optional sign, decimal digits, or
// hexadecimal after "$" or "0x"; 32-bit signed range.
std::optional<std::int32_t> ParsePlatformInteger(std::u16string_view text);

// Text to bytes in the ANSI code page: the system's on Windows; on Linux
// DEDI_ANSI_CODEPAGE, windows-1252 by default. Characters it cannot hold
// become '?'. Throws std::invalid_argument for a code page the platform
// does not know.
std::string ToAnsiBytes(std::u16string_view text);

// Text to bytes in a named character set for answers sent over the network
// ("ISO-8859-1", "WINDOWS-1256", "UTF-8"); characters it cannot hold become
// '?'. Throws std::invalid_argument for a character set the platform does
// not know.
std::string EncodeForWire(std::u16string_view text, const char* codepage);

// Value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char16_t c);

// Byte string helpers used by the device operations and their callers.
std::u16string BytesToDotted(std::span<const std::uint8_t> bytes);
std::u16string BytesToHex(std::span<const std::uint8_t> bytes);

// UTF-8 <-> UTF-16 for programs that print or read texts. Ill-formed input
// (lone surrogates, broken UTF-8) becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace dedi

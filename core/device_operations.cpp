// SPDX-License-Identifier: Apache-2.0
// Data memory, identity, status, cipher and secret operations. Each builds
// its requests and reads its answers inside the frame of report_transport.
#include <algorithm>
#include <string>

#include "dedi/ConvertorUnit.h"
#include "dedi/device_registry.h"

namespace dedi {
namespace {

// Request id passed to Exchange for memory reads and the product identity.
constexpr std::uint8_t kReadId = 3;
// Request id passed to Exchange for memory writes and cipher blocks.
constexpr std::uint8_t kWriteId = 4;
// Each read answer carries 16 data bytes, taken from R[2] to R[17].
constexpr std::uint16_t kBytesPerRead = 16;
// Each write request carries at most 10 data bytes, at R[24] to R[33].
constexpr std::uint16_t kBytesPerWrite = 10;
// Holds the number of data bytes in a write request.
constexpr std::size_t kWriteCountField = 34;
// In a read request this byte holds how many bytes to read. In a write request the data bytes
// start here.
constexpr std::size_t kDataField = 24;

std::u16string DecimalText(unsigned value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// Keeps the low eight bits of a UTF-16 code unit, so U+0141 is stored as 0x41.
std::uint8_t LowByte(char16_t c) { return static_cast<std::uint8_t>(c & 0xFFu); }

}  // namespace

// ---- data memory ----------------------------------------------------------

std::uint16_t TclsHID::GetMemorySize() {
  // The size is the little-endian word at R[5] and R[6]; for example, 0x00 and 0x02 give 512. The
  // size is read whatever TakeStatus returns, and it stays 0 when the exchange fails.
  std::uint16_t size = 0;
  RunFrame(SelectionCheck::Serial, nullptr, [&](DeviceFrame& f) {
    f.BeginRequest(command::kInformation);
    if (!f.Exchange(1, 2)) return;
    f.TakeStatus();
    size = static_cast<std::uint16_t>(f.R[5] + 256u * f.R[6]);
  });
  return size;
}

// The same size as text, so 512 gives "512 Bytes (Ansi only)". The result is nullopt when no
// answer was read.
std::optional<std::u16string> TclsHID::GetMemorySizeEx() {
  std::optional<std::u16string> text;
  RunFrame(SelectionCheck::Serial, nullptr, [&](DeviceFrame& f) {
    f.BeginRequest(command::kInformation);
    if (!f.Exchange(1, 2)) return;
    f.TakeStatus();
    text = DecimalText(f.R[5] + 256u * f.R[6]) + u" Bytes (Ansi only)";
  });
  return text;
}

// A ready key echoes the readiness command byte in R[1]. Any other byte there is reported as
// kDeviceBusy.
void TclsHID::GetDeviceReady() {
  RunFrame(SelectionCheck::Serial, nullptr, [&](DeviceFrame& f) {
    f.BeginRequest(command::kReadiness);
    if (!f.Exchange(1, 1)) return;
    f.Fail(f.R[1] == command::kReadiness ? err::kOk : err::kDeviceBusy);
  });
}

// One read of one byte; the byte of any answer that was read, whatever its status.
std::optional<std::uint8_t> TclsHID::ReadSingleByte(std::u16string_view sVID, std::u16string_view sPWD,
                                                    std::uint16_t address) {
  std::optional<std::uint8_t> value;
  Credentials c;
  RunFrame(
      SelectionCheck::Serial, [&] { return c = Credentials::Parse(sVID, sPWD), true; },
      [&](DeviceFrame& f) {
        f.BeginRequest(command::kRead);
        f.PutCredentials(c.vid, c.pwd);
        f.PutAddress(address);
        // The count of bytes to read: one.
        f.R[kDataField] = 1;
        if (!f.Exchange(kReadId, 1)) return;
        value = f.R[2];
        f.TakeStatus();
      });
  return value;
}

// Gives 0xFF when no answer was read, which looks the same as a stored 0xFF.
std::uint8_t TclsHID::GetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Address) {
  return ReadSingleByte(sVID, sPWD, Address).value_or(0xFF);
}

// Gives an empty string when no answer was read. Otherwise the byte becomes a single code unit
// from 0 to 255.
std::u16string TclsHID::GetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Index) {
  const auto value = ReadSingleByte(sVID, sPWD, Index);
  return value ? std::u16string(1, static_cast<char16_t>(*value)) : std::u16string{};
}

void TclsHID::SetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Address,
                          std::uint8_t DataByte) {
  WriteBlock(sVID, sPWD, Address, 1, [&](std::size_t, std::uint8_t& byte) { return byte = DataByte, true; });
}

void TclsHID::SetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Index,
                          std::u16string_view DataChar) {
  // Only the low byte of the first character is written.
  if (DataChar.empty()) {
    // Nothing to write is a fault of the caller's, reported after the usual wait.
    RunFrame(SelectionCheck::Serial, nullptr, [&](DeviceFrame& f) { f.Fail(err::kUnknown); });
    return;
  }
  const std::uint8_t value = LowByte(DataChar.front());
  WriteBlock(sVID, sPWD, Index, 1, [&](std::size_t, std::uint8_t& byte) { return byte = value, true; });
}

std::optional<std::u16string> TclsHID::ReadBlock(std::u16string_view sVID, std::u16string_view sPWD,
                                                 std::uint16_t Start, std::uint16_t DataLen, bool as_hex) {
  std::optional<std::u16string> result;
  Credentials c;
  RunFrame(
      SelectionCheck::Serial, [&] { return c = Credentials::Parse(sVID, sPWD), true; },
      [&](DeviceFrame& f) {
        // DataLen 40 needs (40 - 1) / 16 + 1 = 3 reports. DataLen 0 still sends one report.
        const unsigned reports = DataLen == 0 ? 1u : (DataLen - 1u) / kBytesPerRead + 1u;
        std::vector<std::uint8_t> collected;
        collected.reserve(reports * kBytesPerRead);
        for (unsigned g = 0; g < reports; ++g) {
          const unsigned remaining = DataLen - kBytesPerRead * g;
          f.BeginRequest(command::kRead);
          f.PutCredentials(c.vid, c.pwd);
          f.PutAddress(static_cast<std::uint16_t>(Start + kBytesPerRead * g));
          // Asks for 16 bytes while more than 15 remain, and for DataLen % 16 in the last report.
          // For example, DataLen 40 asks for 16, 16 and 8, while DataLen 32 asks for 16 and 16.
          f.R[kDataField] = static_cast<std::uint8_t>(remaining > 15 ? kBytesPerRead : DataLen % kBytesPerRead);
          // Any failed report leaves the result nullopt, so no partial text is returned.
          if (!f.Exchange(kReadId, 2) || !f.TakeStatus()) return;
          // All 16 answer bytes are kept whatever was asked for. The resize below trims the total
          // to DataLen, for example 48 down to 40.
          collected.insert(collected.end(), f.R.begin() + 2, f.R.begin() + 18);
        }
        collected.resize(DataLen);
        if (as_hex) {
          // Two upper-case hexadecimal digits per byte, with no separator.
          result = BytesToHex(collected);
        } else {
          // Each byte is widened to one code unit.
          result = std::u16string(collected.begin(), collected.end());
        }
      });
  return result;
}

std::optional<std::u16string> TclsHID::GetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD,
                                                       std::uint16_t Start, std::uint16_t DataLen) {
  return ReadBlock(sVID, sPWD, Start, DataLen, false);
}

std::optional<std::u16string> TclsHID::GetDataHexBlock(std::u16string_view sVID, std::u16string_view sPWD,
                                                       std::uint16_t Start, std::uint16_t DataLen) {
  return ReadBlock(sVID, sPWD, Start, DataLen, true);
}

// Ten bytes per report; each report's bytes are made before it is sent, so a
// byte that cannot be made stops the write with 2 and nothing of that report
// reaches the key. Reports already sent stay written.
void TclsHID::WriteBlock(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Start,
                         std::uint16_t DataLen, const std::function<bool(std::size_t, std::uint8_t&)>& byte_at) {
  Credentials c;
  RunFrame(
      SelectionCheck::Serial, [&] { return c = Credentials::Parse(sVID, sPWD), true; },
      [&](DeviceFrame& f) {
        // An empty write reports kOk and sends no request.
        if (DataLen == 0) {
          f.Fail(err::kOk);
          return;
        }
        // DataLen 25 needs 24 / 10 + 1 = 3 reports, carrying 10, 10 and 5 bytes. DataLen 20 needs
        // 2 reports of 10 each.
        const unsigned reports = (DataLen - 1u) / kBytesPerWrite + 1u;
        for (unsigned g = 0; g < reports; ++g) {
          const unsigned remaining = DataLen - kBytesPerWrite * g;
          const unsigned count = remaining >= kBytesPerWrite ? kBytesPerWrite : static_cast<unsigned>(DataLen % kBytesPerWrite);
          f.BeginRequest(command::kWrite);
          f.PutCredentials(c.vid, c.pwd);
          // The address advances 10 per report and is truncated to 16 bits.
          f.PutAddress(static_cast<std::uint16_t>(Start + kBytesPerWrite * g));
          for (unsigned i = 0; i < count; ++i) {
            // byte_at gets the byte's index within the whole block, for example 22 for the third
            // byte of the third report, and writes it straight into the report.
            if (!byte_at(kBytesPerWrite * g + i, f.R[kDataField + i])) {
              f.Fail(err::kInvalidParameters);
              return;
            }
          }
          f.R[kWriteCountField] = static_cast<std::uint8_t>(count);
          // A failed exchange or status stops the write, so the remaining reports are not sent.
          if (!f.Exchange(kWriteId, 1) || !f.TakeStatus()) return;
        }
      });
}

void TclsHID::SetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Start,
                              std::uint16_t DataLen, std::u16string_view DataBlockStr, std::u16string_view defChar) {
  // The fill character defaults to a space. Text beyond DataLen is not written. For example,
  // DataLen 5 with text "AB" and fill "*" writes "AB***".
  const char16_t fill = defChar.empty() ? u' ' : defChar.front();
  WriteBlock(sVID, sPWD, Start, DataLen, [&](std::size_t i, std::uint8_t& byte) {
    byte = LowByte(i < DataBlockStr.size() ? DataBlockStr[i] : fill);
    return true;
  });
}

void TclsHID::SetDataHexBlock(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Start,
                              std::uint16_t DataLen, std::u16string_view DataHEXBlock) {
  // Missing digits are "0": short texts are padded with "00" pairs.
  const auto digit = [&](std::size_t i) { return i < DataHEXBlock.size() ? DataHEXBlock[i] : u'0'; };
  WriteBlock(sVID, sPWD, Start, DataLen, [&](std::size_t i, std::uint8_t& byte) {
    // Digits are read in pairs at positions 2i and 2i+1 with no separator skipping, so a space
    // makes byte_at fail and the write stops with kInvalidParameters. An odd-length text pads the
    // low digit, so "4" with DataLen 2 writes 0x40 and 0x00.
    const int hi = HexDigitValue(digit(2 * i));
    const int lo = HexDigitValue(digit(2 * i + 1));
    if (hi < 0 || lo < 0) return false;
    byte = static_cast<std::uint8_t>(hi * 16 + lo);
    return true;
  });
}

// ---- identity -------------------------------------------------------------

std::u16string TclsHID::GetSerial() {
  ApplyPendingDeviceChange();
  HidDevice* device = EntryAt(selected_index_);
  if (!device) {
    last_error_ = err::kDeviceNotFound;
    return u"0.0.0.0";
  }
  std::u16string serial = device->serial_number();
  // The service shows the first eight digits only.
  if (options_.variant == CoreVariant::Service) serial = serial.substr(0, 8);
  last_error_ = err::kOk;
  return ConvHexStringToDelimiteredString(serial, static_cast<std::uint16_t>(serial.size() / 2), u".")
      .value_or(u"0.0.0.0");
}

std::u16string TclsHID::GetBriefSerial() {
  ApplyPendingDeviceChange();
  HidDevice* device = EntryAt(selected_index_);
  if (!device) {
    last_error_ = err::kDeviceNotFound;
    return u"0.0.0.0";
  }
  const std::u16string serial = device->serial_number();
  last_error_ = err::kOk;
  const std::u16string last_eight = serial.size() > 8 ? serial.substr(serial.size() - 8) : serial;
  return ConvHexStringToDelimiteredString(last_eight, 4, u".").value_or(u"0.0.0.0");
}

std::u16string TclsHID::GetVersion() {
  ApplyPendingDeviceChange();
  HidDevice* device = EntryAt(selected_index_);
  if (!device) {
    last_error_ = err::kDeviceNotFound;
    return u"0.0";
  }
  const unsigned release = device->release_number();
  last_error_ = err::kOk;
  // The high byte is the major number and the low byte the minor, so 0x0102 gives "1.2".
  return DecimalText(release >> 8) + u"." + DecimalText(release & 0xFFu);
}

std::u16string TclsHID::GetPid(std::u16string_view sVID, std::u16string_view sPWD) {
  std::u16string pid = u"0.0.0.0";
  Credentials c;
  RunFrame(
      SelectionCheck::Serial, [&] { return c = Credentials::Parse(sVID, sPWD), true; },
      [&](DeviceFrame& f) {
        f.BeginRequest(command::kProductIdentity);
        f.PutCredentials(c.vid, c.pwd);
        if (f.Exchange(kReadId, 2) && f.TakeStatus()) pid = BytesToDotted(std::span(f.R).subspan(2, 4));
      });
  return pid;
}

// ---- status ---------------------------------------------------------------

void TclsHID::GetDeviceStatus() {
  // A fresh information request is sent for each state, up to three. The first state whose flag is
  // set ends the frame with its error, and kOk is reported when no flag is set.
  struct LockState {
    std::uint16_t mask;
    std::uint8_t error;
  };
  // The most severe state is tested first.
  static constexpr LockState kStates[] = {{state_flag::kCrashed, err::kCrashed},
                                          {state_flag::kBlocked, err::kBlocked},
                                          {state_flag::kDisabled, err::kDisabled}};
  RunFrame(SelectionCheck::None, nullptr, [&](DeviceFrame& f) {
    for (const LockState& state : kStates) {
      f.BeginRequest(command::kInformation);
      // An answer that cannot be read counts as a flag that is not set.
      if (!f.Exchange(1, 2)) continue;
      const unsigned flags = static_cast<unsigned>(f.R[2]) | (static_cast<unsigned>(f.R[3]) << 8u);
      if (flags & state.mask) {
        f.Fail(state.error);
        return;
      }
    }
    f.Fail(err::kOk);
  });
}

// ---- cipher ---------------------------------------------------------------

std::optional<std::u16string> TclsHID::CipherBlock(std::uint8_t command_byte, std::u16string_view sVID,
                                                   std::u16string_view sPWD, std::u16string_view block_text,
                                                   std::uint16_t Repetition) {
  // The block is parsed from dotted text into 16 zero-filled bytes. Each pass sends the block at
  // R[22] to R[37] and replaces it with answer bytes R[2] to R[17], so Repetition 3 chains three
  // operations. With Repetition 0 no request is sent, and the parsed block is returned with kOk. A
  // failure in any pass leaves the result nullopt.
  std::optional<std::u16string> result;
  Credentials c;
  std::array<std::uint8_t, 16> block{};
  RunFrame(
      SelectionCheck::Serial,
      [&] {
        c = Credentials::Parse(sVID, sPWD);
        ParseDottedBytes(block_text, block);
        return true;
      },
      [&](DeviceFrame& f) {
        for (unsigned pass = 0; pass < Repetition; ++pass) {
          f.BeginRequest(command_byte);
          f.PutCredentials(c.vid, c.pwd);
          std::copy(block.begin(), block.end(), f.R.begin() + 22);
          if (!f.Exchange(kWriteId, 2) || !f.TakeStatus()) return;
          std::copy(f.R.begin() + 2, f.R.begin() + 18, block.begin());
        }
        result = BytesToDotted(block);
        f.Fail(err::kOk);
      });
  return result;
}

std::optional<std::u16string> TclsHID::GetEncryption(std::u16string_view sVID, std::u16string_view sPWD,
                                                     std::u16string_view sPData, std::uint16_t Repetition) {
  return CipherBlock(command::kEncrypt, sVID, sPWD, sPData, Repetition);
}

std::optional<std::u16string> TclsHID::GetDecryption(std::u16string_view sVID, std::u16string_view sPWD,
                                                     std::u16string_view sCData, std::uint16_t Repetition) {
  return CipherBlock(command::kDecrypt, sVID, sPWD, sCData, Repetition);
}

// ---- secret ---------------------------------------------------------------

void TclsHID::SecretExchange(std::u16string_view CurrKey, std::u16string_view NewKey) {
  // No credentials are sent; the current key goes to R[2] to R[5] and the new key to R[6] to R[9].
  // Both keys are parsed as four dotted bytes, zero-filled.
  std::array<std::uint8_t, 4> current{};
  std::array<std::uint8_t, 4> next{};
  RunFrame(
      SelectionCheck::Serial,
      [&] {
        ParseDottedBytes(CurrKey, current);
        ParseDottedBytes(NewKey, next);
        return true;
      },
      [&](DeviceFrame& f) {
        f.BeginRequest(command::kSecret);
        std::copy(current.begin(), current.end(), f.R.begin() + 2);
        std::copy(next.begin(), next.end(), f.R.begin() + 6);
        if (f.Exchange(2, 1)) f.TakeStatus();
      });
}

void TclsHID::SetSecret(std::u16string_view CurrKey, std::u16string_view NewKey) { SecretExchange(CurrKey, NewKey); }
void TclsHID::ClearSecret(std::u16string_view CurrKey) { SecretExchange(CurrKey, u"0.0.0.0"); }

}  // namespace dedi

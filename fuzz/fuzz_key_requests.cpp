// SPDX-License-Identifier: Apache-2.0
// Arbitrary transfer sequences against a virtual key, and arbitrary text
// through its state loader. The first byte chooses: even = JSON state text,
// odd = a key (bit 1: with a permission table, bit 2: sixteen-digit serial)
// followed by transfer records:
//   op byte: bits 0-2 report id, bit 3 get-feature (else set-feature),
//            bit 4 length from the next byte (else the id's own length),
//            bit 5 send the request unscrambled
//   set-feature: then `length` request bytes (the id byte included).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "dedi/key_firmware.h"
#include "dedi/key_protocol.h"

namespace {

using namespace dedi;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckInvariants(const KeyFirmware& key, std::uint16_t memory_size) {
  const KeyState& state = key.state();
  Check(state.memory.size() == memory_size);
  Check(state.failed_attempts < KeyFirmware::kMaxFailedAttempts);
  Check((key.state_flags() & ~0x0D3Cu) == 0);
  for (const PermissionPart& part : state.permissions) Check(part.reader_level <= 2 && part.writer_level <= 2);
}

void RoundTrip(const KeyFirmware& key) {
  const KeyFirmware again = KeyFirmware::FromJson(key.ToJson());
  Check(again.state() == key.state());
}

void FuzzStateText(const std::uint8_t* data, std::size_t size) {
  try {
    const KeyFirmware key = KeyFirmware::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    RoundTrip(key);
  } catch (const std::invalid_argument&) {
  }
}

void FuzzTransfers(std::uint8_t setup, const std::uint8_t* data, std::size_t size) {
  KeyIdentity identity;
  identity.serial = (setup & 4) ? u"0123456789ABCDEF" : u"89ABCDEF";
  identity.product = (setup & 2) ? u"Tarsk HID Dedi with Data" : u"Tarsk HID Dedi";
  identity.memory_size = 400;
  KeyFirmware key(identity);  // vendor code 0.0.0.0, so zero credentials pass
  const ScrambleKey scramble = *scramble_key_from_digits(u"89ABCDEF");

  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t op = data[at++];
    const auto id = static_cast<std::uint8_t>(op & 7);
    std::size_t length = report_length(id);
    if (op & 0x10) {
      if (at >= size) break;
      length = data[at++] % 48;
    }
    if (op & 0x08) {
      std::vector<std::uint8_t> report(length == 0 ? 1 : length);
      report[0] = id;
      if (key.GetFeature(report.data(), length)) {
        Check(length == report_length(id) && report[0] == id);
        ReportBuffer answer{};
        std::copy(report.begin(), report.end(), answer.begin());
        UnscrambleAnswer(answer, scramble);
      }
    } else {
      const std::size_t taken = std::min(length, size - at);
      std::vector<std::uint8_t> report(data + at, data + at + taken);
      at += taken;
      if (!(op & 0x20) && !report.empty() && report.size() <= kReportBufferSize) {
        ReportBuffer r{};
        std::copy(report.begin(), report.end(), r.begin());
        ScrambleRequest(r, scramble);
        std::copy_n(r.begin(), report.size(), report.begin());
      }
      const bool taken_by_key = key.SetFeature(report.empty() ? nullptr : report.data(), report.size());
      Check(taken_by_key == (!report.empty() && report.size() <= kReportBufferSize));
    }
    CheckInvariants(key, identity.memory_size);
  }
  RoundTrip(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    FuzzTransfers(data[0], data + 1, size - 1);
  } else {
    FuzzStateText(data + 1, size - 1);
  }
  return 0;
}

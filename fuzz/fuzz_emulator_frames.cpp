// SPDX-License-Identifier: Apache-2.0
// A byte stream as the daemon (or the emulator backend) receives it: split
// into frames, each decoded both as a request and as a reply. Whatever
// decodes must encode back to the very bytes it came from; control requests
// go through the daemon's parser, and transfers reach hosted keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "control.h"
#include "dedi/demo_keys.h"
#include "dedi/emulator_protocol.h"
#include "key_table.h"

namespace {

using namespace dedi::emulator;

void Check(bool condition) {
  if (!condition) std::abort();
}

KeyTable& Table() {
  static KeyTable* table = [] {
    auto* t = new KeyTable(std::chrono::milliseconds(1));
    for (const dedi::KeyIdentity& identity : dedi::DemoKeyIdentities()) t->Add(dedi::KeyFirmware(identity), true);
    return t;
  }();
  return *table;
}

void Transfer(const Request& request) {
  if (const auto* set = std::get_if<SetFeatureRequest>(&request)) {
    Table().SetFeature(set->handle % 4, set->report, KeyTable::TransferStart(set->submitted_ns));
  } else if (const auto* get = std::get_if<GetFeatureRequest>(&request)) {
    const auto result =
        Table().GetFeature(get->handle % 4, get->report_id, get->length, KeyTable::TransferStart(get->submitted_ns));
    if (const auto* report = std::get_if<std::vector<std::uint8_t>>(&result)) {
      Check(report->size() == get->length && (*report)[0] == get->report_id);
    }
  } else if (const auto* control = std::get_if<ControlRequest>(&request)) {
    try {
      ParseControlCommand(control->json);
    } catch (const ControlError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> stream(data, size);
  bool first = true;
  while (!stream.empty()) {
    const FrameParse parse = ParseFrame(stream);
    if (parse.status != FrameParse::Status::kComplete) break;
    Check(parse.consumed == kHeaderSize + parse.frame.payload.size() && parse.consumed <= stream.size());
    const std::span<const std::uint8_t> bytes = stream.first(parse.consumed);
    if (first) {
      // A frame is recognised only once its last byte is there.
      for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        Check(ParseFrame(bytes.first(cut)).status == FrameParse::Status::kNeedMore);
      }
      first = false;
    }
    const auto request = DecodeRequest(parse.frame);
    if (const auto* r = std::get_if<Request>(&request)) {
      const std::vector<std::uint8_t> again = Encode(*r);
      Check(std::vector<std::uint8_t>(bytes.begin(), bytes.end()) == again);
      Transfer(*r);
    }
    const auto reply = DecodeReply(parse.frame);
    if (const auto* r = std::get_if<Reply>(&reply)) {
      const std::vector<std::uint8_t> again = Encode(*r);
      Check(std::vector<std::uint8_t>(bytes.begin(), bytes.end()) == again);
    }
    stream = stream.subspan(parse.consumed);
  }
  return 0;
}

// SPDX-License-Identifier: Apache-2.0
#include "dedi/emulator_protocol.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace dedi::emulator {
namespace {

// Builds a payload with every number in little-endian order. Finish wraps the bytes in a frame
// header through EncodeFrame.
class Writer {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  // Low byte first: 0x1234 is written as 0x34 then 0x12.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v & 0xFFu));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFFu));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Utf8(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void Text(const std::u16string& s) {
    // The length goes in one byte, then each unit as a little-endian U16, so u"ab" becomes 02 61
    // 00 62 00. A longer text throws before anything is written.
    if (s.size() > kMaxTextUnits) throw std::invalid_argument("text longer than 255 UTF-16 units");
    U8(static_cast<std::uint8_t>(s.size()));
    for (const char16_t unit : s) U16(static_cast<std::uint16_t>(unit));
  }
  std::vector<std::uint8_t> Finish(MessageType type) const { return EncodeFrame(type, bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads a payload front to back; every read past the end marks it short.
class Reader {
 public:
  // Holds a reference only, so the payload must outlive the Reader.
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint8_t U8() {
    // Past the end it returns 0 and only marks the payload short, so decoders can read every field
    // and check once through Exact.
    if (at_ >= bytes_.size()) {
      short_ = true;
      return 0;
    }
    return bytes_[at_++];
  }
  std::uint16_t U16() {
    // The low byte is read in its own statement so the two reads happen in payload order.
    const std::uint8_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint16_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::uint64_t U64() {
    const std::uint32_t lo = U32();
    return lo | (static_cast<std::uint64_t>(U32()) << 32);
  }
  std::u16string Text() {
    const std::size_t units = U8();
    std::u16string s;
    // Stopping once short keeps a bad count from looping up to 255 times over missing bytes.
    for (std::size_t i = 0; i < units && !short_; ++i) s.push_back(static_cast<char16_t>(U16()));
    return s;
  }
  std::vector<std::uint8_t> Rest() {
    // Takes every unread byte. Afterwards Exact holds unless an earlier read ran short.
    std::vector<std::uint8_t> rest(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.end());
    at_ = bytes_.size();
    return rest;
  }
  std::string RestUtf8() {
    const std::vector<std::uint8_t> rest = Rest();
    return std::string(rest.begin(), rest.end());
  }
  std::size_t remaining() const { return bytes_.size() - at_; }
  // True when every byte was read and no read ran past the end.
  bool Exact() const { return !short_ && at_ == bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
  bool short_ = false;
};

// Every structural decode failure carries kMalformedFrame; the message text tells the cases apart.
ProtocolError Malformed(const char* what) { return {ErrorCode::kMalformedFrame, what}; }

template <class Result>
std::variant<Result, ProtocolError> ExactOr(Reader& reader, Result result, const char* what) {
  if (!reader.Exact()) return Malformed(what);
  return result;
}

// Accepts from 1 up to kMaxReportLength bytes, the "1 to 64" that the error texts name.
bool ValidReportLength(std::size_t length) { return length >= 1 && length <= kMaxReportLength; }

}  // namespace

const char* ErrorCodeText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kMalformedFrame: return "malformed frame";
    case ErrorCode::kUnsupportedVersion: return "unsupported protocol version";
    case ErrorCode::kUnknownType: return "unknown message type";
    case ErrorCode::kNoSuchDevice: return "no such key";
    case ErrorCode::kNotOpen: return "key not opened on this connection";
    case ErrorCode::kLengthOutOfRange: return "length out of range";
    case ErrorCode::kTransferFailed: return "transfer failed";
    case ErrorCode::kControlRefused: return "control refused";
    case ErrorCode::kTooManyClients: return "too many clients";
  }
  return "unknown error";
}

// A header holds the version in byte 0, the type in byte 1 and the payload length in bytes 2 to 5,
// low byte first. Bytes 2 to 5 of 10 00 00 00 announce 16 payload bytes, so consumed is
// kHeaderSize + 16.
FrameParse ParseFrame(std::span<const std::uint8_t> bytes) {
  FrameParse result;
  // The version is checked as soon as its byte is there, so that a peer
  // speaking something else is told at once rather than after a header.
  if (!bytes.empty() && bytes[0] != kProtocolVersion) {
    result.status = FrameParse::Status::kInvalid;
    result.error = {ErrorCode::kUnsupportedVersion,
                    "protocol version " + std::to_string(bytes[0]) + " is not " + std::to_string(kProtocolVersion)};
    return result;
  }
  if (bytes.size() < kHeaderSize) return result;
  const std::size_t length = bytes[2] | (std::size_t{bytes[3]} << 8) | (std::size_t{bytes[4]} << 16) |
                             (std::size_t{bytes[5]} << 24);
  // An oversized length fails as soon as the header is there, rather than after buffering the
  // payload it claims.
  if (length > kMaxPayload) {
    result.status = FrameParse::Status::kInvalid;
    result.error = {ErrorCode::kLengthOutOfRange, "payload of " + std::to_string(length) + " bytes is above the limit"};
    return result;
  }
  // The subtraction cannot wrap here, because the header size was already checked.
  if (bytes.size() - kHeaderSize < length) return result;
  result.status = FrameParse::Status::kComplete;
  result.consumed = kHeaderSize + length;
  result.frame.type = bytes[1];
  result.frame.payload.assign(bytes.begin() + kHeaderSize, bytes.begin() + static_cast<std::ptrdiff_t>(result.consumed));
  return result;
}

// The counterpart of ParseFrame: the same header layout, with the length checked against the same
// limit before it is narrowed to 32 bits.
std::vector<std::uint8_t> EncodeFrame(MessageType type, std::span<const std::uint8_t> payload) {
  if (payload.size() > kMaxPayload) throw std::invalid_argument("frame payload above the limit");
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::vector<std::uint8_t> frame(kHeaderSize + payload.size());
  frame[0] = kProtocolVersion;
  frame[1] = static_cast<std::uint8_t>(type);
  for (std::size_t i = 0; i < 4; ++i) frame[2 + i] = static_cast<std::uint8_t>((length >> (8 * i)) & 0xFFu);
  std::copy(payload.begin(), payload.end(), frame.begin() + kHeaderSize);
  return frame;
}

// Each request has its own payload layout. The last branch writes r.json as raw bytes under
// kControl, matching what DecodeRequest turns back into a ControlRequest.
std::vector<std::uint8_t> Encode(const Request& request) {
  Writer w;
  return std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, EnumerateRequest>) {
          return w.Finish(MessageType::kEnumerate);
        } else if constexpr (std::is_same_v<T, OpenRequest>) {
          w.U32(r.handle);
          return w.Finish(MessageType::kOpen);
        } else if constexpr (std::is_same_v<T, SetFeatureRequest>) {
          // The length is checked before anything is written, so a bad report throws instead of
          // producing a frame the daemon would refuse.
          if (!ValidReportLength(r.report.size())) throw std::invalid_argument("report length out of range");
          w.U32(r.handle);
          w.U64(r.submitted_ns);
          w.Bytes(r.report);
          return w.Finish(MessageType::kSetFeature);
        } else if constexpr (std::is_same_v<T, GetFeatureRequest>) {
          w.U32(r.handle);
          w.U64(r.submitted_ns);
          w.U8(r.report_id);
          w.U8(r.length);
          return w.Finish(MessageType::kGetFeature);
        } else if constexpr (std::is_same_v<T, SubscribeRequest>) {
          return w.Finish(MessageType::kSubscribe);
        } else {
          w.Utf8(r.json);
          return w.Finish(MessageType::kControl);
        }
      },
      request);
}

// A device list entry takes at least 12 bytes (4 + 2 + 2 + 2 and a length byte for each of the two
// texts), which is the bound DecodeReply checks.
std::vector<std::uint8_t> Encode(const Reply& reply) {
  Writer w;
  return std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, OkReply>) {
          return w.Finish(MessageType::kOk);
        } else if constexpr (std::is_same_v<T, ErrorReply>) {
          w.U8(static_cast<std::uint8_t>(r.code));
          w.Utf8(r.message);
          return w.Finish(MessageType::kError);
        } else if constexpr (std::is_same_v<T, DeviceListReply>) {
          // The count must fit the 16-bit field in front of the entries.
          if (r.devices.size() > 0xFFFF) throw std::invalid_argument("too many keys for one list");
          w.U16(static_cast<std::uint16_t>(r.devices.size()));
          for (const DeviceInfo& d : r.devices) {
            w.U32(d.handle);
            w.U16(d.vendor_id);
            w.U16(d.product_id);
            w.U16(d.release_number);
            w.Text(d.serial);
            w.Text(d.product);
          }
          return w.Finish(MessageType::kDeviceList);
        } else if constexpr (std::is_same_v<T, FeatureReportReply>) {
          if (!ValidReportLength(r.report.size())) throw std::invalid_argument("report length out of range");
          w.Bytes(r.report);
          return w.Finish(MessageType::kFeatureReport);
        } else if constexpr (std::is_same_v<T, ControlReply>) {
          w.Utf8(r.json);
          return w.Finish(MessageType::kControlReply);
        } else {
          w.U8(static_cast<std::uint8_t>(r.kind));
          w.U32(r.handle);
          return w.Finish(MessageType::kDeviceEvent);
        }
      },
      reply);
}

// Fixed-size requests must use their payload exactly. Set feature and control take every byte left
// over as their variable part.
std::variant<Request, ProtocolError> DecodeRequest(const Frame& frame) {
  Reader in(frame.payload);
  switch (static_cast<MessageType>(frame.type)) {
    case MessageType::kEnumerate:
      return ExactOr<Request>(in, EnumerateRequest{}, "enumerate carries no payload");
    case MessageType::kSubscribe:
      return ExactOr<Request>(in, SubscribeRequest{}, "subscribe carries no payload");
    case MessageType::kOpen: {
      OpenRequest r{in.U32()};
      return ExactOr<Request>(in, r, "open carries a 4-byte handle only");
    }
    case MessageType::kSetFeature: {
      SetFeatureRequest r;
      r.handle = in.U32();
      r.submitted_ns = in.U64();
      // With 11 payload bytes the reads run short and the frame is malformed. With exactly 12 it
      // is read exactly but carries an empty report, which then fails the length check as
      // kLengthOutOfRange.
      if (!in.Exact() && in.remaining() == 0) {
        return Malformed("set feature needs a handle, a submission time and a report");
      }
      r.report = in.Rest();
      if (!ValidReportLength(r.report.size())) {
        return ProtocolError{ErrorCode::kLengthOutOfRange, "report length must be 1 to 64 bytes"};
      }
      return Request{r};
    }
    case MessageType::kGetFeature: {
      GetFeatureRequest r;
      r.handle = in.U32();
      r.submitted_ns = in.U64();
      r.report_id = in.U8();
      r.length = in.U8();
      if (!in.Exact()) return Malformed("get feature carries a handle, a submission time, a report id and a length");
      if (!ValidReportLength(r.length)) {
        return ProtocolError{ErrorCode::kLengthOutOfRange, "report length must be 1 to 64 bytes"};
      }
      return Request{r};
    }
    case MessageType::kControl:
      // Only an empty control request is refused; the bytes are not checked as UTF-8.
      if (frame.payload.empty()) return Malformed("control request is empty");
      return Request{ControlRequest{in.RestUtf8()}};
    default:
      return ProtocolError{ErrorCode::kUnknownType, "unknown request type " + std::to_string(frame.type)};
  }
}

std::variant<Reply, ProtocolError> DecodeReply(const Frame& frame) {
  Reader in(frame.payload);
  switch (static_cast<MessageType>(frame.type)) {
    case MessageType::kOk:
      return ExactOr<Reply>(in, OkReply{}, "ok carries no payload");
    case MessageType::kError: {
      ErrorReply r;
      r.code = static_cast<ErrorCode>(in.U8());
      // An empty payload runs short and is malformed. A code with no message text is accepted.
      if (!in.Exact() && in.remaining() == 0) return Malformed("error reply without a code");
      r.message = in.RestUtf8();
      return Reply{r};
    }
    case MessageType::kDeviceList: {
      DeviceListReply r;
      const std::size_t count = in.U16();
      // Each entry takes at least 12 bytes, so a count cannot promise more than the payload holds.
      if (count > in.remaining() / 12) return Malformed("device list count exceeds its payload");
      for (std::size_t i = 0; i < count; ++i) {
        DeviceInfo d;
        d.handle = in.U32();
        d.vendor_id = in.U16();
        d.product_id = in.U16();
        d.release_number = in.U16();
        d.serial = in.Text();
        d.product = in.Text();
        r.devices.push_back(std::move(d));
      }
      return ExactOr<Reply>(in, r, "device list does not match its count");
    }
    case MessageType::kFeatureReport: {
      FeatureReportReply r{in.Rest()};
      if (!ValidReportLength(r.report.size())) {
        return ProtocolError{ErrorCode::kLengthOutOfRange, "report length must be 1 to 64 bytes"};
      }
      return Reply{r};
    }
    case MessageType::kControlReply:
      // A control reply may be empty, unlike a control request.
      return Reply{ControlReply{in.RestUtf8()}};
    case MessageType::kDeviceEvent: {
      DeviceEvent r;
      const std::uint8_t kind = in.U8();
      r.handle = in.U32();
      if (!in.Exact()) return Malformed("device event carries a kind and a handle");
      // Only an arrival or a removal is accepted, and the kind is checked after the length.
      if (kind != static_cast<std::uint8_t>(DeviceEventKind::kArrived) &&
          kind != static_cast<std::uint8_t>(DeviceEventKind::kRemoved)) {
        return Malformed("device event of an unknown kind");
      }
      r.kind = static_cast<DeviceEventKind>(kind);
      return Reply{r};
    }
    default:
      // The unknown type number is kept in the message to tell the cases apart.
      return ProtocolError{ErrorCode::kUnknownType, "unknown reply type " + std::to_string(frame.type)};
  }
}

}  // namespace dedi::emulator

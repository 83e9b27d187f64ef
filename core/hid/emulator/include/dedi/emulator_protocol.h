// SPDX-License-Identifier: Apache-2.0
// The wire protocol between the emulator daemon and its clients (the
// `emulator` HID backend and the daemon's own control commands).
//
// A frame is a six-byte header and a payload:
//   byte 0      protocol version (kProtocolVersion)
//   byte 1      message type (MessageType)
//   bytes 2..5  payload length, unsigned 32-bit little-endian, at most kMaxPayload
// Numbers in payloads are little-endian; a text of the key's identity is a
// one-byte count of UTF-16 code units followed by the units (little-endian);
// control and error texts are UTF-8 and fill the rest of the payload.
//
// Payloads (client -> daemon):
//   Enumerate     empty                          -> DeviceList
//   Open          u32 handle                     -> Ok | Error
//   SetFeature    u32 handle, u64 submitted, report bytes     -> Ok | Error   (report[0] = id)
//   GetFeature    u32 handle, u64 submitted, u8 id, u8 length -> FeatureReport | Error
//   Subscribe     empty                          -> Ok, then DeviceEvent frames at any time
//   Control       UTF-8 JSON request             -> ControlReply | Error
// Payloads (daemon -> client):
//   Ok            empty
//   Error         u8 ErrorCode, UTF-8 message
//   DeviceList    u16 count, then per key: u32 handle, u16 vendor id,
//                 u16 product id, u16 release number, text serial, text product
//   FeatureReport the report bytes (report[0] = id)
//   ControlReply  UTF-8 JSON answer
//   DeviceEvent   u8 DeviceEventKind, u32 handle
//
// `submitted` is when the host submitted the transfer, in nanoseconds of the
// machine's monotonic clock (0 = not known): the modelled latency of a
// transfer runs from then, as a USB transfer's time runs from its submission.
//
// A handle names one plugging of one key: unplugging ends it and plugging the
// key in again gives a new one, as a real device node does. Replies come in
// the order of the requests; DeviceEvent frames may come between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dedi::emulator {

inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kMaxPayload = 256 * 1024;  // a key state with the largest memory fits
inline constexpr std::size_t kMaxReportLength = 64;     // a full-speed HID report
inline constexpr std::size_t kMaxTextUnits = 255;

enum class MessageType : std::uint8_t {
  kEnumerate = 0x01,
  kOpen = 0x02,
  kSetFeature = 0x03,
  kGetFeature = 0x04,
  kSubscribe = 0x05,
  kControl = 0x06,
  kOk = 0x81,
  kError = 0x82,
  kDeviceList = 0x83,
  kFeatureReport = 0x84,
  kControlReply = 0x86,
  kDeviceEvent = 0x90,
};

enum class ErrorCode : std::uint8_t {
  kMalformedFrame = 1,     // header or payload does not follow the layout
  kUnsupportedVersion = 2,
  kUnknownType = 3,
  kNoSuchDevice = 4,       // the handle is unknown or its key was unplugged
  kNotOpen = 5,            // a transfer on a handle this connection has not opened
  kLengthOutOfRange = 6,
  kTransferFailed = 7,     // the key took nothing or gave no answer
  kControlRefused = 8,     // control requests come on the daemon's Unix socket only
  kTooManyClients = 9,
};

// A short English text for an error code, for messages and logs.
const char* ErrorCodeText(ErrorCode code);

enum class DeviceEventKind : std::uint8_t { kArrived = 1, kRemoved = 2 };

struct ProtocolError {
  ErrorCode code = ErrorCode::kMalformedFrame;
  std::string message;
};

struct Frame {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> payload;
};

// Splitting a byte stream into frames. A pure function: it looks at the bytes
// received so far and says whether they start with a whole frame.
struct FrameParse {
  enum class Status { kNeedMore, kComplete, kInvalid };
  Status status = Status::kNeedMore;
  std::size_t consumed = 0;  // bytes of the frame when complete
  Frame frame;               // when complete
  ProtocolError error;       // when invalid; the stream cannot be followed any further
};
FrameParse ParseFrame(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodeFrame(MessageType type, std::span<const std::uint8_t> payload);

struct DeviceInfo {
  std::uint32_t handle = 0;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t release_number = 0;
  std::u16string serial;
  std::u16string product;
  bool operator==(const DeviceInfo&) const = default;
};

struct EnumerateRequest {
  bool operator==(const EnumerateRequest&) const = default;
};
struct OpenRequest {
  std::uint32_t handle = 0;
  bool operator==(const OpenRequest&) const = default;
};
struct SetFeatureRequest {
  std::uint32_t handle = 0;
  std::uint64_t submitted_ns = 0;
  std::vector<std::uint8_t> report;
  bool operator==(const SetFeatureRequest&) const = default;
};
struct GetFeatureRequest {
  std::uint32_t handle = 0;
  std::uint64_t submitted_ns = 0;
  std::uint8_t report_id = 0;
  std::uint8_t length = 0;
  bool operator==(const GetFeatureRequest&) const = default;
};
struct SubscribeRequest {
  bool operator==(const SubscribeRequest&) const = default;
};
struct ControlRequest {
  std::string json;
  bool operator==(const ControlRequest&) const = default;
};
using Request = std::variant<EnumerateRequest, OpenRequest, SetFeatureRequest, GetFeatureRequest, SubscribeRequest,
                             ControlRequest>;

struct OkReply {
  bool operator==(const OkReply&) const = default;
};
struct ErrorReply {
  ErrorCode code = ErrorCode::kMalformedFrame;
  std::string message;
  bool operator==(const ErrorReply&) const = default;
};
struct DeviceListReply {
  std::vector<DeviceInfo> devices;
  bool operator==(const DeviceListReply&) const = default;
};
struct FeatureReportReply {
  std::vector<std::uint8_t> report;
  bool operator==(const FeatureReportReply&) const = default;
};
struct ControlReply {
  std::string json;
  bool operator==(const ControlReply&) const = default;
};
struct DeviceEvent {
  DeviceEventKind kind = DeviceEventKind::kArrived;
  std::uint32_t handle = 0;
  bool operator==(const DeviceEvent&) const = default;
};
using Reply = std::variant<OkReply, ErrorReply, DeviceListReply, FeatureReportReply, ControlReply, DeviceEvent>;

// Whole frames, header included. Values that cannot be sent (a report or text
// too long, a payload above kMaxPayload) throw std::invalid_argument.
std::vector<std::uint8_t> Encode(const Request& request);
std::vector<std::uint8_t> Encode(const Reply& reply);

// Strict: a payload must have exactly the layout of its type.
std::variant<Request, ProtocolError> DecodeRequest(const Frame& frame);
std::variant<Reply, ProtocolError> DecodeReply(const Frame& frame);

}  // namespace dedi::emulator

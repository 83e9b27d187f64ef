// SPDX-License-Identifier: Apache-2.0
#include "dedi/emulator_connection.h"

#include <utility>

#include "stream_socket.h"

namespace dedi {

using namespace emulator;

// Only Connect creates connections, after the socket is up.
EmulatorConnection::EmulatorConnection(std::unique_ptr<StreamSocket> socket) : socket_(std::move(socket)) {}

EmulatorConnection::~EmulatorConnection() = default;

std::unique_ptr<EmulatorConnection> EmulatorConnection::Connect(const EmulatorAddress& address,
                                                                std::chrono::milliseconds timeout, bool subscribe,
                                                                std::string* error) {
  auto socket = ConnectStreamSocket(address, timeout, error);
  if (!socket) return nullptr;
  std::unique_ptr<EmulatorConnection> connection(new EmulatorConnection(std::move(socket)));
  if (subscribe) {
    // The subscription is confirmed before the connection is returned, so the daemon's device
    // events can be counted from the first Poll on.
    const auto reply = connection->Call(SubscribeRequest{}, timeout);
    if (!reply || !std::holds_alternative<OkReply>(*reply)) {
      const auto* refusal = reply ? std::get_if<ErrorReply>(&*reply) : nullptr;
      if (error) {
        *error = "the emulator at " + address.ToString() + " did not take the subscription: " +
                 (refusal ? refusal->message : connection->close_reason());
      }
      return nullptr;
    }
  }
  return connection;
}

void EmulatorConnection::Close(std::string reason) {
  // Dropping the socket is what marks the connection closed for is_open, Call, Submit and Poll.
  // Buffered bytes are discarded with it.
  socket_.reset();
  inbox_.clear();
  // What was submitted gets no answer now: count it as refused.
  refused_.insert(submitted_.begin(), submitted_.end());
  submitted_.clear();
  close_reason_ = std::move(reason);
}

// Drains complete frames from inbox_ while the caller holds mutex_. Events are counted and
// skipped, and replies answer submitted requests first in send order; only a reply left over after
// those is returned.
std::optional<Reply> EmulatorConnection::TakeFrames() {
  while (socket_) {
    FrameParse parse = ParseFrame(inbox_);
    if (parse.status == FrameParse::Status::kNeedMore) return std::nullopt;
    if (parse.status == FrameParse::Status::kInvalid) {
      Close("the emulator sent a bad frame: " + parse.error.message);
      return std::nullopt;
    }
    // The consumed bytes are removed, so the next ParseFrame starts at the following frame.
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(parse.consumed));
    auto decoded = DecodeReply(parse.frame);
    if (auto* bad = std::get_if<ProtocolError>(&decoded)) {
      Close("the emulator sent a bad reply: " + bad->message);
      return std::nullopt;
    }
    Reply reply = std::get<Reply>(std::move(decoded));
    if (std::holds_alternative<DeviceEvent>(reply)) {
      ++events_;
      continue;
    }
    // Example: after Submit with tag 7 and then Call, the first reply answers tag 7 (a non-Ok
    // reply records 7 as refused) and the second is returned to Call.
    if (!submitted_.empty()) {
      if (!std::holds_alternative<OkReply>(reply)) refused_.insert(submitted_.front());
      submitted_.pop_front();
      continue;
    }
    return reply;
  }
  return std::nullopt;
}

std::optional<Reply> EmulatorConnection::Call(const Request& request, std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  if (!socket_) return std::nullopt;
  // One deadline covers both sending and every wait for data, so timeout bounds the whole call.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!socket_->SendAll(Encode(request), deadline)) {
    // Every failure closes the connection, so later calls return nullopt at once instead of
    // waiting again.
    Close("the emulator is gone (sending failed)");
    return std::nullopt;
  }
  for (;;) {
    if (auto reply = TakeFrames()) return reply;
    if (!socket_) return std::nullopt;
    switch (socket_->Receive(inbox_, deadline)) {
      case StreamSocket::ReceiveStatus::kData:
        break;
      case StreamSocket::ReceiveStatus::kClosed:
        Close("the emulator closed the connection");
        return std::nullopt;
      case StreamSocket::ReceiveStatus::kTimeout:
        Close("the emulator did not answer in time");
        return std::nullopt;
      case StreamSocket::ReceiveStatus::kFailed:
        Close("the connection to the emulator failed");
        return std::nullopt;
    }
  }
}

// Sends without waiting for an answer; the tag is queued so TakeFrames can match the reply to it
// later.
bool EmulatorConnection::Submit(const Request& request, std::uint32_t tag, std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  if (!socket_) return false;
  if (!socket_->SendAll(Encode(request), std::chrono::steady_clock::now() + timeout)) {
    Close("the emulator is gone (sending failed)");
    return false;
  }
  submitted_.push_back(tag);
  return true;
}

bool EmulatorConnection::TakeRefusal(std::uint32_t tag) {
  std::lock_guard lock(mutex_);
  // Reports and forgets a refusal. A second call for the same tag returns false.
  return refused_.erase(tag) > 0;
}

bool EmulatorConnection::Poll() {
  std::lock_guard lock(mutex_);
  while (socket_) {
    // A deadline of now reads only bytes already waiting, so Poll never blocks.
    const auto status = socket_->Receive(inbox_, std::chrono::steady_clock::now());
    if (status == StreamSocket::ReceiveStatus::kTimeout) break;
    if (status != StreamSocket::ReceiveStatus::kData) {
      Close("the emulator closed the connection");
      break;
    }
    // Between calls only events and replies to submitted requests may arrive.
    if (TakeFrames()) Close("the emulator sent a reply nobody asked for");
  }
  return socket_ != nullptr;
}

std::uint64_t EmulatorConnection::TakeEvents() {
  std::lock_guard lock(mutex_);
  // Returns the events counted since the last call and starts the count again from zero.
  return std::exchange(events_, 0);
}

bool EmulatorConnection::is_open() const {
  std::lock_guard lock(mutex_);
  return socket_ != nullptr;
}

std::string EmulatorConnection::close_reason() const {
  std::lock_guard lock(mutex_);
  return close_reason_;
}

}  // namespace dedi

// SPDX-License-Identifier: Apache-2.0
#include "client_session.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <type_traits>
#include <utility>

namespace dedi::emulator {
namespace {

// A frame that has begun must be complete within this time.
constexpr int kFrameCompletionMs = 10000;
// A reply the client does not take within this time ends the connection.
constexpr int kReplySendMs = 5000;
// Answers held back for one write at most.
constexpr std::size_t kMaxHeldAnswers = 64 * 1024;

ErrorReply ErrorOf(const ProtocolError& error) { return ErrorReply{error.code, error.message}; }

}  // namespace

ClientSession::ClientSession(int fd, bool control_allowed, KeyTable& table, ControlHandler& control)
    : fd_(fd), control_allowed_(control_allowed), table_(table), control_(control) {}

ClientSession::~ClientSession() { ::close(fd_); }

void ClientSession::Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

bool ClientSession::SendWithoutWaiting(std::span<const std::uint8_t>& bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

bool ClientSession::Send(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(write_mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplySendMs);
  // A half-sent event is finished first, so that the frames stay whole.
  std::vector<std::uint8_t> owed = std::exchange(unsent_event_, {});
  for (std::span<const std::uint8_t> part : {std::span<const std::uint8_t>(owed), bytes}) {
    while (!part.empty()) {
      if (!SendWithoutWaiting(part)) break;
      if (part.empty()) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLOUT, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    }
    if (!part.empty()) {
      Shutdown();
      return false;
    }
  }
  return true;
}

void ClientSession::SendEvent(std::span<const std::uint8_t> frame) {
  std::lock_guard lock(write_mutex_);
  std::span<const std::uint8_t> owed(unsent_event_);
  const bool alive = SendWithoutWaiting(owed);
  unsent_event_.erase(unsent_event_.begin(), unsent_event_.end() - static_cast<std::ptrdiff_t>(owed.size()));
  if (alive && unsent_event_.empty()) {
    std::span<const std::uint8_t> rest = frame;
    if (SendWithoutWaiting(rest)) {
      // Nothing taken: the client has unread events already. Part taken: the rest is owed.
      if (rest.size() != frame.size()) unsent_event_.assign(rest.begin(), rest.end());
      return;
    }
  } else if (alive) {
    return;
  }
  Shutdown();
}

Reply ClientSession::Answer(const Frame& frame) {
  auto decoded = DecodeRequest(frame);
  if (const auto* error = std::get_if<ProtocolError>(&decoded)) return ErrorOf(*error);
  return Answer(std::get<Request>(decoded));
}

Reply ClientSession::Answer(const Request& request) {
  return std::visit(
      [&](const auto& r) -> Reply {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, EnumerateRequest>) {
          return DeviceListReply{table_.Enumerate()};
        } else if constexpr (std::is_same_v<T, SubscribeRequest>) {
          subscribed_ = true;
          return OkReply{};
        } else if constexpr (std::is_same_v<T, ControlRequest>) {
          if (!control_allowed_) {
            return ErrorReply{ErrorCode::kControlRefused, "control requests are served on the daemon's Unix socket only"};
          }
          return ControlReply{control_.Handle(r.json)};
        } else {
          // Open and the transfers: a handle must name a plugged key, and be opened before use.
          if (!table_.IsPlugged(r.handle) && !opened_.contains(r.handle)) {
            return ErrorReply{ErrorCode::kNoSuchDevice, "no key is plugged in as handle " + std::to_string(r.handle)};
          }
          if constexpr (std::is_same_v<T, OpenRequest>) {
            if (!table_.IsPlugged(r.handle)) return ErrorReply{ErrorCode::kNoSuchDevice, "the key was unplugged"};
            opened_.insert(r.handle);
            return OkReply{};
          } else {
            if (!opened_.contains(r.handle)) {
              return ErrorReply{ErrorCode::kNotOpen, "open handle " + std::to_string(r.handle) + " first"};
            }
            if constexpr (std::is_same_v<T, SetFeatureRequest>) {
              const auto error = table_.SetFeature(r.handle, r.report, KeyTable::TransferStart(r.submitted_ns));
              if (error) return ErrorOf(*error);
              return OkReply{};
            } else {
              auto result =
                  table_.GetFeature(r.handle, r.report_id, r.length, KeyTable::TransferStart(r.submitted_ns));
              if (const auto* error = std::get_if<ProtocolError>(&result)) return ErrorOf(*error);
              return FeatureReportReply{std::get<std::vector<std::uint8_t>>(std::move(result))};
            }
          }
        }
      },
      request);
}

void ClientSession::Run() {
  // Latency is modelled by timed sleeps in this thread; without timer slack they end on time.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::vector<std::uint8_t> inbox;
  // Answers wait here while the client has sent its next request already (a
  // set-feature with the get-feature after it): both then go in one write and
  // wake the client once.
  std::vector<std::uint8_t> outbox;
  std::uint8_t buffer[16384];
  for (;;) {
    FrameParse parse = ParseFrame(inbox);
    if (parse.status == FrameParse::Status::kInvalid) {
      // The stream cannot be followed past a bad header: say why and part.
      const auto refusal = Encode(ErrorOf(parse.error));
      outbox.insert(outbox.end(), refusal.begin(), refusal.end());
      Send(outbox);
      break;
    }
    if (parse.status == FrameParse::Status::kComplete) {
      inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(parse.consumed));
      std::vector<std::uint8_t> reply;
      try {
        reply = Encode(Answer(parse.frame));
      } catch (const std::exception& e) {
        reply = Encode(ErrorReply{ErrorCode::kMalformedFrame, std::string("cannot answer: ") + e.what()});
      }
      outbox.insert(outbox.end(), reply.begin(), reply.end());
      // A client that keeps sending without reading does not make the outbox grow without end.
      if (outbox.size() >= kMaxHeldAnswers) {
        if (!Send(outbox)) break;
        outbox.clear();
      }
      continue;
    }
    // No whole request is waiting: take in what has come meanwhile, and when
    // nothing has, send the answers before waiting for more.
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!outbox.empty()) {
        if (!Send(outbox)) break;
        outbox.clear();
      }
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, inbox.empty() ? -1 : kFrameCompletionMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        Send(Encode(ErrorReply{ErrorCode::kMalformedFrame, "the frame was not completed in time"}));
        break;
      }
      got = ready > 0 ? ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) : -1;
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    }
    if (got <= 0) break;
    inbox.insert(inbox.end(), buffer, buffer + got);
  }
  // The client learns at once that it was let go; the descriptor itself is
  // closed when the server joins this thread, so no event can reach a reused one.
  Shutdown();
  finished_ = true;
}

}  // namespace dedi::emulator

// SPDX-License-Identifier: Apache-2.0
// The daemon connection over Winsock (TCP only: the Windows builds reach the
// daemon on the loopback network). The socket stays non-blocking and every
// wait goes through WSAPoll with the caller's deadline.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <string>

#include "stream_socket.h"

namespace dedi {
namespace {

int MillisecondsUntil(StreamSocket::Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1'000'000));
}

// Waits for `events` on `s`; false on time-out or failure. An error or hang-up
// counts as ready, so the next call reports it.
bool WaitFor(SOCKET s, SHORT events, StreamSocket::Deadline deadline) {
  WSAPOLLFD p{s, events, 0};
  return WSAPoll(&p, 1, MillisecondsUntil(deadline)) > 0;
}

std::string ErrorText(int code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return (message.empty() ? std::string("error") : message) + " (" + std::to_string(code) + ")";
}

// Winsock counts its start-ups: each socket holds one for its lifetime.
class WinsockUse {
 public:
  WinsockUse() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUse() {
    if (started_) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

class WinsockStreamSocket final : public StreamSocket {
 public:
  WinsockStreamSocket(std::unique_ptr<WinsockUse> use, SOCKET s) : use_(std::move(use)), s_(s) {}
  ~WinsockStreamSocket() override { closesocket(s_); }
  WinsockStreamSocket(const WinsockStreamSocket&) = delete;
  WinsockStreamSocket& operator=(const WinsockStreamSocket&) = delete;

  bool SendAll(std::span<const std::uint8_t> bytes, Deadline deadline) override {
    while (!bytes.empty()) {
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
      const int sent = send(s_, reinterpret_cast<const char*>(bytes.data()), chunk, 0);
      if (sent > 0) {
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
      } else if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        if (!WaitFor(s_, POLLWRNORM, deadline)) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  ReceiveStatus Receive(std::vector<std::uint8_t>& into, Deadline deadline) override {
    char buffer[4096];
    for (;;) {
      const int got = recv(s_, buffer, sizeof buffer, 0);
      if (got > 0) {
        into.insert(into.end(), buffer, buffer + got);
        return ReceiveStatus::kData;
      }
      if (got == 0) return ReceiveStatus::kClosed;
      if (WSAGetLastError() != WSAEWOULDBLOCK) return ReceiveStatus::kFailed;
      if (!WaitFor(s_, POLLRDNORM, deadline)) return ReceiveStatus::kTimeout;
    }
  }

 private:
  std::unique_ptr<WinsockUse> use_;  // outlives the socket: declared first
  SOCKET s_;
};

std::unique_ptr<StreamSocket> Fail(SOCKET s, std::string* error, const std::string& what) {
  if (error) *error = what;
  if (s != INVALID_SOCKET) closesocket(s);
  return nullptr;
}

}  // namespace

// Windows' clocks are not the daemon's monotonic clock (under Wine neither):
// the daemon times these transfers from their arrival.
std::uint64_t SubmissionTimestamp() { return 0; }

std::unique_ptr<StreamSocket> ConnectStreamSocket(const EmulatorAddress& address, std::chrono::milliseconds timeout,
                                                  std::string* error) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (address.kind != EmulatorAddress::Kind::kTcp) {
    return Fail(INVALID_SOCKET, error,
                "Windows builds reach the emulator over TCP only (tcp:127.0.0.1:PORT), not " + address.ToString());
  }
  auto use = std::make_unique<WinsockUse>();
  if (!use->started()) return Fail(INVALID_SOCKET, error, "cannot start Winsock");

  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(address.port);
  if (address.port == 0 || inet_pton(AF_INET, address.host.c_str(), &in.sin_addr) != 1) {
    return Fail(INVALID_SOCKET, error, "cannot connect to " + address.ToString());
  }
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return Fail(s, error, "cannot create a socket: " + ErrorText(WSAGetLastError()));
  u_long non_blocking = 1;
  ioctlsocket(s, static_cast<long>(FIONBIO), &non_blocking);
  // Requests are small and each waits for its answer: send them at once.
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);

  if (connect(s, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0) {
    const int code = WSAGetLastError();
    if (code != WSAEWOULDBLOCK)
      return Fail(s, error, "cannot connect to " + address.ToString() + ": " + ErrorText(code));
    if (!WaitFor(s, POLLWRNORM, deadline)) return Fail(s, error, "timed out connecting to " + address.ToString());
    int result = 0;
    int size = sizeof result;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &size) != 0 || result != 0) {
      return Fail(s, error, "cannot connect to " + address.ToString() + ": " + ErrorText(result));
    }
  }
  return std::make_unique<WinsockStreamSocket>(std::move(use), s);
}

}  // namespace dedi

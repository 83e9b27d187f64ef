// SPDX-License-Identifier: Apache-2.0
// The daemon connection over POSIX sockets. The descriptor stays
// non-blocking and every wait goes through poll() with the caller's deadline.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "stream_socket.h"

namespace dedi {
namespace {

// Rounds the time left up, so a deadline 0.4 ms away gives 1 ms rather than 0, which would make
// poll() return at once; a passed deadline gives 0, and the clamp keeps the value within an int.
int MillisecondsUntil(StreamSocket::Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1'000'000));
}

// Waits for `events` on `fd`; false on time-out or failure.
bool WaitFor(int fd, short events, StreamSocket::Deadline deadline) {
  // After EINTR the time left is worked out again from the same deadline, so signals never stretch
  // the wait. An error or hang-up on the descriptor also makes poll() return above zero, so this
  // returns true and the next send or recv reports it.
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MillisecondsUntil(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Owns the descriptor and closes it once, on destruction; copying is deleted so no second owner
// can close it again.
class PosixStreamSocket final : public StreamSocket {
 public:
  explicit PosixStreamSocket(int fd) : fd_(fd) {}
  ~PosixStreamSocket() override { ::close(fd_); }
  PosixStreamSocket(const PosixStreamSocket&) = delete;
  PosixStreamSocket& operator=(const PosixStreamSocket&) = delete;

  // Loops over partial sends. MSG_NOSIGNAL turns a closed peer into a failed send instead of a
  // SIGPIPE that would end the process.
  bool SendAll(std::span<const std::uint8_t> bytes, Deadline deadline) override {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitFor(fd_, POLLOUT, deadline)) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  // Returns after the first chunk of up to 4096 bytes, so the caller must check the inbox for a
  // whole frame and call again if it has none; a recv of 0 is the peer's orderly close.
  ReceiveStatus Receive(std::vector<std::uint8_t>& into, Deadline deadline) override {
    std::uint8_t buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got > 0) {
        into.insert(into.end(), buffer, buffer + got);
        return ReceiveStatus::kData;
      }
      if (got == 0) return ReceiveStatus::kClosed;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return ReceiveStatus::kFailed;
      if (!WaitFor(fd_, POLLIN, deadline)) return ReceiveStatus::kTimeout;
    }
  }

 private:
  int fd_;
};

// Closes any descriptor already made, so each failing path of ConnectStreamSocket releases it
// before returning nullptr.
std::unique_ptr<StreamSocket> Fail(int fd, std::string* error, const std::string& what) {
  if (error) *error = what;
  if (fd >= 0) ::close(fd);
  return nullptr;
}

}  // namespace

std::uint64_t SubmissionTimestamp() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 5 s and 250 ns gives 5,000,000,250.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::unique_ptr<StreamSocket> ConnectStreamSocket(const EmulatorAddress& address, std::chrono::milliseconds timeout,
                                                  std::string* error) {
  // One deadline covers the whole connection, including the wait for a connect still in progress.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_UNIX;
  if (address.kind == EmulatorAddress::Kind::kUnix) {
    auto* un = reinterpret_cast<sockaddr_un*>(&storage);
    // The path and its terminating NUL must both fit, hence >=; the memcpy below copies size + 1
    // bytes.
    if (address.path.size() >= sizeof un->sun_path) {
      return Fail(-1, error, "socket path is too long: " + address.path);
    }
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path, address.path.c_str(), address.path.size() + 1);
    length = sizeof(sockaddr_un);
  } else {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    family = AF_INET;
    in->sin_family = AF_INET;
    in->sin_port = htons(address.port);
    // Port 0 is refused because it only makes sense when listening; inet_pton takes only a dotted
    // IPv4 address.
    if (address.port == 0 || ::inet_pton(AF_INET, address.host.c_str(), &in->sin_addr) != 1) {
      return Fail(-1, error, "cannot connect to " + address.ToString());
    }
    length = sizeof(sockaddr_in);
  }

  // Non-blocking, so connect() cannot wait past the deadline; close-on-exec keeps the descriptor
  // out of child processes.
  const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(-1, error, std::string("cannot create a socket: ") + std::strerror(errno));
  if (family == AF_INET) {
    // Requests are small and each waits for its answer: send them at once.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  // A connect that completes at once returns 0 and skips the wait; EINPROGRESS means wait until
  // writable, then read SO_ERROR for the real outcome.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    if (errno != EINPROGRESS) {
      return Fail(fd, error, "cannot connect to " + address.ToString() + ": " + std::strerror(errno));
    }
    if (!WaitFor(fd, POLLOUT, deadline)) return Fail(fd, error, "timed out connecting to " + address.ToString());
    int result = 0;
    socklen_t size = sizeof result;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0 || result != 0) {
      return Fail(fd, error, "cannot connect to " + address.ToString() + ": " + std::strerror(result));
    }
  }
  return std::make_unique<PosixStreamSocket>(fd);
}

}  // namespace dedi

// SPDX-License-Identifier: Apache-2.0
// Loopback listeners that never answer, for the client's time-outs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace dedi::testing {

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket");
  }
  ~Socket() { Close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Binds to 127.0.0.1 on a free port and returns the port.
  int BindLoopback() {
    sockaddr_in address = Loopback(0);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }
  void Listen(int backlog) {
    if (::listen(fd_, backlog) != 0) throw std::runtime_error("listen");
  }
  // The next connection's descriptor, -1 when none comes within `wait_ms`.
  int Accept(int wait_ms) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return -1;
    return ::accept(fd_, nullptr, nullptr);
  }
  void Connect(int port) {
    sockaddr_in address = Loopback(port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect");
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  int fd_;
};

// A port where nothing listens: connections are refused at once.
inline int ClosedPort() {
  Socket socket;
  return socket.BindLoopback();
}

// Accepts connections in the kernel but never reads or answers.
class UnansweringListener {
 public:
  UnansweringListener() : port_(socket_.BindLoopback()) { socket_.Listen(16); }
  int port() const { return port_; }

 private:
  Socket socket_;
  int port_;
};

// A listener whose accept queue is full: new connections get no answer at
// all, as from a host that is down or cut off.
class FullListener {
 public:
  FullListener() : port_(socket_.BindLoopback()) {
    socket_.Listen(0);
    filler_.Connect(port_);
  }
  int port() const { return port_; }

 private:
  Socket socket_;
  int port_;
  Socket filler_;
};

}  // namespace dedi::testing

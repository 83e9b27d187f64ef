// SPDX-License-Identifier: Apache-2.0
// The daemon's listening sockets: a Unix socket (the control commands and
// local programs) and TCP on loopback (programs under Wine).
#pragma once

#include <sys/types.h>

#include "dedi/emulator_connection.h"

namespace dedi::emulator {

class Listener {
 public:
  // Binds and listens; throws std::runtime_error with the reason. A Unix
  // socket is created under a temporary name and renamed into place once it
  // listens, so a program that sees the path can connect at once; a stale
  // socket left by a dead daemon is replaced, a live one is refused.
  explicit Listener(const EmulatorAddress& address);
  // Closes, and removes the socket file if it is still this one.
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int fd() const { return fd_; }
  bool is_unix() const { return address_.kind == EmulatorAddress::Kind::kUnix; }
  // As bound: a TCP port 0 is replaced by the one the system chose.
  const EmulatorAddress& address() const { return address_; }

 private:
  void ListenUnix();
  void ListenTcp();

  EmulatorAddress address_;
  int fd_ = -1;
  ino_t inode_ = 0;
};

}  // namespace dedi::emulator

// SPDX-License-Identifier: Apache-2.0
// One client connection of the daemon, served by a thread of its own so that
// a slow, stuck or vanished client never holds up the others. Whatever the
// client sends, the worst outcome is an error frame and a closed connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <vector>

#include "control.h"
#include "dedi/emulator_protocol.h"
#include "key_table.h"

namespace dedi::emulator {

class ClientSession {
 public:
  // Takes ownership of `fd`. Control requests are served only when
  // `control_allowed` (a peer of this user on the Unix socket).
  ClientSession(int fd, bool control_allowed, KeyTable& table, ControlHandler& control);
  ~ClientSession();
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // Serves requests until the client leaves, breaks the protocol or Shutdown().
  void Run();
  // From any thread: ends Run() soon.
  void Shutdown();
  // From any thread; never blocks on the client. When the client's socket is
  // full the event is left out: the events it has not read yet tell it of a
  // change just as well, so nothing is lost and a slow client is not dropped.
  void SendEvent(std::span<const std::uint8_t> frame);

  bool subscribed() const { return subscribed_; }
  bool finished() const { return finished_; }

 private:
  Reply Answer(const Frame& frame);
  Reply Answer(const Request& request);
  bool Send(std::span<const std::uint8_t> bytes);
  // Sends what the socket takes now; false on a broken connection.
  bool SendWithoutWaiting(std::span<const std::uint8_t>& bytes);

  const int fd_;
  const bool control_allowed_;
  KeyTable& table_;
  ControlHandler& control_;
  std::mutex write_mutex_;  // replies and events never interleave
  std::vector<std::uint8_t> unsent_event_;  // the rest of an event the socket took only part of
  std::set<std::uint32_t> opened_;
  std::atomic<bool> subscribed_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace dedi::emulator

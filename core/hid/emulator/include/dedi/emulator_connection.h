// SPDX-License-Identifier: Apache-2.0
// The client end of a connection to the emulator daemon, shared by the
// `emulator` HID backend and the daemon's control commands. Every wait is
// bounded: a daemon that is gone or stuck makes a call fail, never hang.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dedi/emulator_protocol.h"

namespace dedi {

struct EmulatorAddress {
  enum class Kind { kUnix, kTcp };
  Kind kind = Kind::kUnix;
  std::string path;       // kUnix: the socket's file
  std::string host;       // kTcp: a dotted IPv4 address in 127.0.0.0/8
  std::uint16_t port = 0; // kTcp; 0 only makes sense when listening
  std::string ToString() const;
};

// "unix:/path" or "tcp:127.x.y.z:PORT". Anything else, and TCP addresses
// outside loopback, give nullopt with the reason in *error: the frames carry
// the keys' credentials and must never leave the machine.
std::optional<EmulatorAddress> ParseEmulatorAddress(std::string_view text, std::string* error);

class StreamSocket;

class EmulatorConnection {
 public:
  // Connects and, when `subscribe`, asks for device-change events. nullptr
  // with the reason in *error when the daemon cannot be reached in `timeout`.
  static std::unique_ptr<EmulatorConnection> Connect(const EmulatorAddress& address, std::chrono::milliseconds timeout,
                                                     bool subscribe, std::string* error);
  ~EmulatorConnection();
  EmulatorConnection(const EmulatorConnection&) = delete;
  EmulatorConnection& operator=(const EmulatorConnection&) = delete;

  // Sends one request and waits at most `timeout` for its reply; device
  // events arriving meanwhile are counted. nullopt when the connection failed:
  // it is then closed, since a late reply would be taken for the next one.
  std::optional<emulator::Reply> Call(const emulator::Request& request, std::chrono::milliseconds timeout);

  // Sends a request without waiting for its reply; the next Call takes that
  // reply in before its own. A refusal is kept under `tag` for
  // TakeRefusal. False when the connection failed.
  bool Submit(const emulator::Request& request, std::uint32_t tag, std::chrono::milliseconds timeout);
  // True, once, when a request submitted under `tag` was refused.
  bool TakeRefusal(std::uint32_t tag);

  // Takes in what has arrived, without waiting. False when the connection is gone.
  bool Poll();

  // Device events received since the last call.
  std::uint64_t TakeEvents();

  bool is_open() const;
  // Why the connection closed, for messages.
  std::string close_reason() const;

 private:
  explicit EmulatorConnection(std::unique_ptr<StreamSocket> socket);
  // Takes whole frames off the inbox: events are counted, replies to
  // submitted requests noted, and the reply to a call returned.
  std::optional<emulator::Reply> TakeFrames();
  void Close(std::string reason);

  mutable std::mutex mutex_;
  std::unique_ptr<StreamSocket> socket_;
  std::vector<std::uint8_t> inbox_;
  std::deque<std::uint32_t> submitted_;  // tags of the submitted requests still unanswered
  std::set<std::uint32_t> refused_;
  std::uint64_t events_ = 0;
  std::string close_reason_;
};

}  // namespace dedi

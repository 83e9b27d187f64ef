// SPDX-License-Identifier: Apache-2.0
// A connected byte stream to the emulator daemon. One implementation file per
// platform (POSIX sockets here; Winsock for the Windows builds), chosen in CMake.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dedi/emulator_connection.h"

namespace dedi {

class StreamSocket {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  enum class ReceiveStatus { kData, kClosed, kTimeout, kFailed };

  virtual ~StreamSocket() = default;
  // False when the peer is gone or the deadline passed before all was sent.
  virtual bool SendAll(std::span<const std::uint8_t> bytes, Deadline deadline) = 0;
  // Waits until bytes arrive (appended to `into`), the peer closes, or the deadline passes.
  virtual ReceiveStatus Receive(std::vector<std::uint8_t>& into, Deadline deadline) = 0;
};

// Now, in nanoseconds of the clock the daemon reads (the machine's monotonic
// clock), to stamp a transfer's submission; 0 where this platform cannot read
// that clock, and the daemon then times the transfer from its arrival.
std::uint64_t SubmissionTimestamp();

// nullptr with the reason in *error when no connection is made within `timeout`.
std::unique_ptr<StreamSocket> ConnectStreamSocket(const EmulatorAddress& address, std::chrono::milliseconds timeout,
                                                  std::string* error);

}  // namespace dedi

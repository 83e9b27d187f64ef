// SPDX-License-Identifier: Apache-2.0
// The lock "TarskHIDlockDLLEvent" that serialises device traffic of every
// thread and process of one user. A holder that dies releases it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace dedi {

class DeviceLock {
 public:
  virtual ~DeviceLock() = default;
  // Waits at most `timeout`; false on time-out.
  virtual bool wait(std::chrono::milliseconds timeout) = 0;
  // Releases a successful wait.
  virtual void signal() = 0;
};

inline constexpr const char* kDeviceLockName = "TarskHIDlockDLLEvent";

// Creates the lock, or opens it when another process already has it.
// `directory` overrides where the lock lives (tests); empty = the default.
std::unique_ptr<DeviceLock> create_or_open_device_lock(const std::string& name = kDeviceLockName,
                                                       const std::string& directory = {});

}  // namespace dedi

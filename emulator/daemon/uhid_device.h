// SPDX-License-Identifier: Apache-2.0
// One plugged virtual key presented to the kernel as a HID device through
// /dev/uhid: programs reach it through hidraw like a key on USB, and the
// kernel's feature-report requests are answered by the key table.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "dedi/emulator_protocol.h"
#include "key_table.h"

struct uhid_event;  // <linux/uhid.h>

namespace dedi::emulator {

inline constexpr const char* kUhidPath = "/dev/uhid";

// The kernel waits 5 s for a UHID device's answer and then fails the
// transfer; an answer must come before that, or it would be taken for the
// kernel's next request. The key table's transfer time-out is kept below it.
inline constexpr std::chrono::milliseconds kUhidTransferTimeout{4500};

// Why /dev/uhid could not be opened, in words a user can act on.
std::string UhidOpenError(int error_number);

class UhidDevice {
 public:
  // Creates the device; throws std::runtime_error when /dev/uhid cannot be
  // opened or refuses the device.
  UhidDevice(KeyTable& table, const DeviceInfo& key);
  // Waits for a transfer in progress to end (see Remove).
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  // Destroys the kernel's device at once: programs that hold it open see it
  // go, and a transfer of theirs in progress fails. The key's own answer to
  // it is thrown away when it comes; nothing waits for it.
  void Remove();
  // The device is gone from the kernel and its thread has ended.
  bool Ended() const { return ended_; }

 private:
  void Serve();
  void Answer(const ::uhid_event& request);
  void Send(const ::uhid_event& event);

  KeyTable& table_;
  const std::uint32_t handle_;
  const std::string serial_;
  int uhid_ = -1;
  int stop_ = -1;  // eventfd that ends Serve()
  std::atomic<bool> removed_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace dedi::emulator

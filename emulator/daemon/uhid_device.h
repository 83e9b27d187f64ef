// SPDX-License-Identifier: Apache-2.0
// One plugged virtual key presented to the kernel as a HID device through
// /dev/uhid: programs reach it through hidraw like a key on USB, and the
// kernel's feature-report requests are answered by the key table.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "dedi/emulator_protocol.h"
#include "key_table.h"

struct uhid_event;  // <linux/uhid.h>

namespace dedi::emulator {

inline constexpr const char* kUhidPath = "/dev/uhid";

// Why /dev/uhid could not be opened, in words a user can act on.
std::string UhidOpenError(int error_number);

class UhidDevice {
 public:
  // Creates the device; throws std::runtime_error when /dev/uhid cannot be
  // opened or refuses the device.
  UhidDevice(KeyTable& table, const DeviceInfo& key);
  // Destroys the device: programs that hold it open see it go.
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

 private:
  void Serve();
  void Answer(const ::uhid_event& request);
  void Send(const ::uhid_event& event);

  KeyTable& table_;
  const std::uint32_t handle_;
  int uhid_ = -1;
  int stop_ = -1;  // eventfd that ends Serve()
  std::thread thread_;
};

}  // namespace dedi::emulator

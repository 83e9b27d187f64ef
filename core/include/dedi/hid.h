// SPDX-License-Identifier: Apache-2.0
// The HID layer as the device registry sees it: a controller that checks out
// present devices by vendor and product id, and devices that exchange feature
// reports of an explicit length. Byte 0 of a report buffer is the report id
// and the length counts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dedi {

class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // Identity as the device reports it now; an empty serial means it could not be read.
  virtual std::u16string serial_number() = 0;
  virtual std::u16string product_string() = 0;
  virtual std::uint16_t vendor_id() const = 0;
  virtual std::uint16_t product_id() const = 0;
  virtual std::uint16_t release_number() const = 0;

  virtual void set_buffer_counts(int input_buffers, int overlapped_buffers) = 0;

  // Both return false when the transfer failed. get_feature reads the report
  // whose id is in report[0] into report[0..length-1]. A backend may hand a
  // set_feature report over before the transfer ends (the emulator backend
  // does); a report that then fails makes the next get_feature fail.
  virtual bool set_feature(const std::uint8_t* report, std::size_t length) = 0;
  virtual bool get_feature(std::uint8_t* report, std::size_t length) = 0;
};

class HidController {
 public:
  virtual ~HidController() = default;

  // Every present device with these ids, in the controller's order. The
  // controller keeps ownership; the pointers stay valid until check_in_all().
  virtual std::vector<HidDevice*> check_out(std::uint16_t vendor_id, std::uint16_t product_id) = 0;

  // Gives every checked-out device back; devices that have gone are discarded.
  virtual void check_in_all() = 0;

  // True once after any arrival or removal since the last call. Polled by the
  // registry at the start of its calls on the owner's thread.
  virtual bool take_device_change() = 0;

  // True once after a device reported a data error since the last call.
  virtual bool take_data_error() = 0;
};

// The backend for this process. Which one is chosen at link time: programs
// linked with dedi_backend_platform (what users install) use the platform's
// HID; those linked with dedi_backend_emulator (development and test builds)
// use the emulator daemon when DEDI_EMULATOR names one (unix:/path or
// tcp:127.0.0.1:PORT), otherwise the platform's HID.
std::unique_ptr<HidController> make_default_hid_controller();

// The platform's HID backend: hidraw through hidapi on Linux, SetupAPI and
// hid.dll on Windows.
std::unique_ptr<HidController> make_platform_hid_controller();

}  // namespace dedi

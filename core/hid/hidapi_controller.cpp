// SPDX-License-Identifier: Apache-2.0
// Real keys through hidapi (hidraw); arrivals and removals from a udev monitor.
#include <hidapi/hidapi.h>
#include <libudev.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "dedi/hid.h"

namespace dedi {
namespace {

std::u16string FromWide(const wchar_t* text) {
  std::u16string out;
  if (!text) return out;
  for (; *text; ++text) {
    const auto c = static_cast<std::uint32_t>(*text);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      const std::uint32_t v = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

class HidapiDevice final : public HidDevice {
 public:
  explicit HidapiDevice(const hid_device_info& info)
      : path_(info.path),
        serial_(FromWide(info.serial_number)),
        product_(FromWide(info.product_string)),
        vendor_id_(info.vendor_id),
        product_id_(info.product_id),
        release_(info.release_number) {}
  ~HidapiDevice() override {
    if (handle_) hid_close(handle_);
  }

  std::u16string serial_number() override { return serial_; }
  std::u16string product_string() override { return product_; }
  std::uint16_t vendor_id() const override { return vendor_id_; }
  std::uint16_t product_id() const override { return product_id_; }
  std::uint16_t release_number() const override { return release_; }
  // hidraw keeps its own report queue; there are no buffer counts to set.
  void set_buffer_counts(int, int) override {}

  bool set_feature(const std::uint8_t* report, std::size_t length) override {
    return Open() && hid_send_feature_report(handle_, report, length) >= 0;
  }
  bool get_feature(std::uint8_t* report, std::size_t length) override {
    return Open() && hid_get_feature_report(handle_, report, length) >= 0;
  }

 private:
  bool Open() {
    if (!handle_) handle_ = hid_open_path(path_.c_str());
    return handle_ != nullptr;
  }

  std::string path_;
  std::u16string serial_;
  std::u16string product_;
  std::uint16_t vendor_id_;
  std::uint16_t product_id_;
  std::uint16_t release_;
  hid_device* handle_ = nullptr;
};

class HidapiController final : public HidController {
 public:
  HidapiController() {
    hid_init();
    udev_ = udev_new();
    if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_) {
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
      udev_monitor_enable_receiving(monitor_);
    }
  }
  ~HidapiController() override {
    devices_.clear();
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }

  std::vector<HidDevice*> check_out(std::uint16_t vendor_id, std::uint16_t product_id) override {
    std::vector<HidDevice*> found;
    hid_device_info* list = hid_enumerate(vendor_id, product_id);
    for (hid_device_info* info = list; info; info = info->next) {
      devices_.push_back(std::make_unique<HidapiDevice>(*info));
      found.push_back(devices_.back().get());
    }
    hid_free_enumeration(list);
    return found;
  }

  void check_in_all() override { devices_.clear(); }

  bool take_device_change() override {
    if (!monitor_) return false;
    bool changed = false;
    // The monitor's socket is non-blocking: drain what has arrived.
    while (udev_device* event = udev_monitor_receive_device(monitor_)) {
      changed = true;
      udev_device_unref(event);
    }
    return changed;
  }

  // hidraw reports failed transfers per call; there is no separate data-error event.
  bool take_data_error() override { return false; }

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::vector<std::unique_ptr<HidapiDevice>> devices_;
};

}  // namespace

std::unique_ptr<HidController> make_platform_hid_controller() { return std::make_unique<HidapiController>(); }

}  // namespace dedi

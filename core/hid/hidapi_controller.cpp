// SPDX-License-Identifier: Apache-2.0
// Real keys through hidapi (hidraw). Each key's node is opened when it is
// listed and held until the key leaves: while a process holds a hidraw node
// the kernel gives its number to no other device, so a key that leaves fails
// its transfers (ENODEV) instead of passing them to the next key plugged in.
// Arrivals and removals come from hidraw_changes.
#include <hidapi/hidapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dedi/hid.h"
#include "hid_trace.h"
#include "hidraw_changes.h"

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

// One HID device as the enumeration showed it.
struct ListedDevice {
  std::string path;
  std::u16string serial;
  std::u16string product;
  std::uint16_t vendor_id;
  std::uint16_t product_id;
  std::uint16_t release;
};

// Every product of the vendor: hidapi reads the strings (and report
// descriptors) only of the devices that match.
std::vector<ListedDevice> ListHidDevices(std::uint16_t vendor_id) {
  std::vector<ListedDevice> listed;
  hid_device_info* list = hid_enumerate(vendor_id, 0);
  for (const hid_device_info* info = list; info; info = info->next) {
    listed.push_back(ListedDevice{info->path, FromWide(info->serial_number), FromWide(info->product_string),
                                  info->vendor_id, info->product_id, info->release_number});
  }
  hid_free_enumeration(list);
  return listed;
}

class HidapiDevice final : public HidDevice {
 public:
  explicit HidapiDevice(const ListedDevice& listed) : listed_(listed), handle_(hid_open_path(listed.path.c_str())) {}
  ~HidapiDevice() override {
    if (handle_) hid_close(handle_);
  }
  HidapiDevice(const HidapiDevice&) = delete;
  HidapiDevice& operator=(const HidapiDevice&) = delete;

  // The serial of the key behind the held node, or nothing once the kernel
  // has removed that node: the key has left, whatever udev says later.
  std::u16string serial_number() override {
    struct stat node {};
    if (handle_ && ::stat(listed_.path.c_str(), &node) != 0 && errno == ENOENT) return {};
    return listed_.serial;
  }
  std::u16string product_string() override { return listed_.product; }
  std::uint16_t vendor_id() const override { return listed_.vendor_id; }
  std::uint16_t product_id() const override { return listed_.product_id; }
  std::uint16_t release_number() const override { return listed_.release; }
  // hidraw keeps its own report queue; there are no buffer counts to set.
  void set_buffer_counts(int, int) override {}

  // A node this user may not open stays listed; its transfers fail.
  bool set_feature(const std::uint8_t* report, std::size_t length) override {
    return handle_ && hid_send_feature_report(handle_, report, length) >= 0;
  }
  bool get_feature(std::uint8_t* report, std::size_t length) override {
    return handle_ && hid_get_feature_report(handle_, report, length) >= 0;
  }

  // Still the device `listed` names: the same node, held open, of the same key.
  bool Is(const ListedDevice& listed) const {
    return handle_ && listed.path == listed_.path && listed.serial == listed_.serial;
  }
  const std::string& path() const { return listed_.path; }

 private:
  ListedDevice listed_;
  hid_device* handle_;
};

class HidapiController final : public HidController {
 public:
  HidapiController() : changes_(watch_hidraw_changes()) { hid_init(); }

  // One listing per rebuild serves every product id; keys still present
  // keep their device object and open node.
  std::vector<HidDevice*> check_out(std::uint16_t vendor_id, std::uint16_t product_id) override {
    if (!listing_ || listing_vendor_ != vendor_id) StartRebuild(vendor_id);
    std::vector<HidDevice*> found;
    std::size_t opened = 0;
    for (const ListedDevice& listed : *listing_) {
      if (listed.vendor_id != vendor_id || listed.product_id != product_id) continue;
      auto kept = std::find_if(held_.begin(), held_.end(),
                               [&](const Held& h) { return !h.checked_out && h.device->Is(listed); });
      if (kept == held_.end()) {
        std::erase_if(held_, [&](const Held& h) { return h.device->path() == listed.path; });
        held_.push_back(Held{std::make_unique<HidapiDevice>(listed), false});
        kept = held_.end() - 1;
        ++opened;
      }
      kept->checked_out = true;
      found.push_back(kept->device.get());
    }
    hid_trace_check_out(vendor_id, product_id, found.size(), opened);
    return found;
  }

  // Devices that have gone are closed at the next check-out, which lists.
  void check_in_all() override {
    for (Held& h : held_) h.checked_out = false;
    listing_.reset();
  }

  bool take_device_change() override { return changes_->take(); }

  // hidraw reports failed transfers per call; there is no separate data-error event.
  bool take_data_error() override { return false; }

 private:
  struct Held {
    std::unique_ptr<HidapiDevice> device;
    bool checked_out;
  };

  void StartRebuild(std::uint16_t vendor_id) {
    listing_ = ListHidDevices(vendor_id);
    listing_vendor_ = vendor_id;
    std::erase_if(held_, [&](const Held& h) {
      return !h.checked_out && std::none_of(listing_->begin(), listing_->end(), [&](const ListedDevice& l) { return h.device->Is(l); });
    });
  }

  std::unique_ptr<HidrawChanges> changes_;
  std::optional<std::vector<ListedDevice>> listing_;  // this rebuild's
  std::uint16_t listing_vendor_ = 0;
  std::vector<Held> held_;
};

}  // namespace

std::unique_ptr<HidController> make_platform_hid_controller() { return std::make_unique<HidapiController>(); }

}  // namespace dedi

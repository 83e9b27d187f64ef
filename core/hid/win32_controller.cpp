// SPDX-License-Identifier: Apache-2.0
// Real keys on Windows: HID interfaces from a HidInterfaceSource (the
// configuration manager's), opened as files when they are listed, held while
// they are present and driven through hid.dll. Arrivals and removals come as
// the source's notification, which sets a flag the registry takes at its next
// call; where the system has no notification (or none can reach the calling
// thread), each call compares the list of present HID interfaces with the
// last one instead.
#include <windows.h>

// MinGW's HID headers declare C functions without extern "C"; hidsdi.h
// brings hidusage.h and hidpi.h in the order they need.
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dedi/hid.h"
#include "dedi/win32_hid.h"
#include "hid_trace.h"

namespace dedi {
namespace {

// A USB string descriptor holds at most 126 UTF-16 units; one more for the end.
constexpr ULONG kStringBytes = 127 * sizeof(wchar_t);

std::u16string ToU16(const wchar_t* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

HANDLE OpenInterface(const std::wstring& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The device's feature report length (id byte included); hid.dll refuses
// shorter buffers. 0 when the device does not say.
USHORT FeatureReportLength(HANDLE handle) {
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (!HidD_GetPreparsedData(handle, &preparsed)) return 0;
  HIDP_CAPS caps{};
  const bool ok = HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
  HidD_FreePreparsedData(preparsed);
  return ok ? caps.FeatureReportByteLength : 0;
}

class Win32HidDevice final : public HidDevice {
 public:
  Win32HidDevice(std::wstring path, HANDLE handle, const HIDD_ATTRIBUTES& attributes)
      : path_(std::move(path)),
        handle_(handle),
        vendor_id_(attributes.VendorID),
        product_id_(attributes.ProductID),
        release_(attributes.VersionNumber),
        feature_length_(FeatureReportLength(handle)) {
    std::array<wchar_t, kStringBytes / sizeof(wchar_t) + 1> text{};
    if (HidD_GetProductString(handle_.get(), text.data(), kStringBytes)) product_ = ToU16(text.data());
  }

  // Read from the key on every call: the transport compares it before each
  // exchange, and a key that has gone answers nothing (an empty serial).
  std::u16string serial_number() override {
    std::array<wchar_t, kStringBytes / sizeof(wchar_t) + 1> text{};
    if (!HidD_GetSerialNumberString(handle_.get(), text.data(), kStringBytes)) return {};
    return ToU16(text.data());
  }
  std::u16string product_string() override { return product_; }
  std::uint16_t vendor_id() const override { return vendor_id_; }
  std::uint16_t product_id() const override { return product_id_; }
  std::uint16_t release_number() const override { return release_; }

  // The overlapped buffer count has no counterpart here: feature reports
  // are synchronous and no input reports are read.
  void set_buffer_counts(int input_buffers, int /*overlapped_buffers*/) override {
    if (input_buffers > 0) HidD_SetNumInputBuffers(handle_.get(), static_cast<ULONG>(input_buffers));
  }

  bool set_feature(const std::uint8_t* report, std::size_t length) override {
    std::vector<std::uint8_t> buffer = Padded(length);
    std::copy(report, report + length, buffer.begin());
    return HidD_SetFeature(handle_.get(), buffer.data(), static_cast<ULONG>(buffer.size()));
  }

  bool get_feature(std::uint8_t* report, std::size_t length) override {
    if (length == 0) return false;
    std::vector<std::uint8_t> buffer = Padded(length);
    buffer[0] = report[0];
    if (!HidD_GetFeature(handle_.get(), buffer.data(), static_cast<ULONG>(buffer.size()))) return false;
    std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length), report);
    return true;
  }

  const std::wstring& path() const { return path_; }
  // The ids through the held handle; false once the device has gone, even
  // when another has come under the same path.
  bool Answers(HIDD_ATTRIBUTES& attributes) const { return HidD_GetAttributes(handle_.get(), &attributes); }

 private:
  // A zeroed buffer of the report's length, or of the device's feature
  // report length when that is longer.
  std::vector<std::uint8_t> Padded(std::size_t length) const {
    return std::vector<std::uint8_t>(std::max<std::size_t>(length, feature_length_), 0);
  }

  std::wstring path_;
  Handle handle_;
  std::uint16_t vendor_id_;
  std::uint16_t product_id_;
  std::uint16_t release_;
  USHORT feature_length_;
  std::u16string product_;
};

class Win32HidController final : public HidController {
 public:
  explicit Win32HidController(std::unique_ptr<HidInterfaceSource> source) : source_(std::move(source)) {
    notified_ = source_->watch([this] { changed_.store(true); });
    if (!notified_) {
      hid_trace("arrivals and removals: each call compares the list of HID interfaces");
      present_ = source_->list();
    }
  }

  // One listing per rebuild serves every product id; keys still present
  // keep their device object and open handle.
  std::vector<HidDevice*> check_out(std::uint16_t vendor_id, std::uint16_t product_id) override {
    if (!listing_) StartRebuild();
    std::vector<HidDevice*> found;
    std::size_t opened = 0;
    for (const Listed& listed : *listing_) {
      if (listed.attributes.VendorID != vendor_id || listed.attributes.ProductID != product_id) continue;
      auto kept = std::find_if(held_.begin(), held_.end(),
                               [&](const Held& h) { return !h.checked_out && h.device->path() == listed.path; });
      if (kept == held_.end()) {
        HANDLE handle = OpenInterface(listed.path, GENERIC_READ | GENERIC_WRITE);
        if (handle == INVALID_HANDLE_VALUE) continue;
        held_.push_back(Held{std::make_unique<Win32HidDevice>(listed.path, handle, listed.attributes), false});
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

  // Listing every HID interface of the machine costs milliseconds, so with
  // a notification a call only reads the flag.
  bool take_device_change() override {
    if (notified_ && source_->deliver_pending()) {
      if (!changed_.exchange(false)) return false;
      present_.reset();  // calls on other threads compare from scratch
      return true;
    }
    std::vector<std::wstring> now = source_->list();
    if (present_ && now == *present_) return false;
    present_ = std::move(now);
    return true;
  }

  // Failed transfers are reported per call; no input reports are read, so
  // there is no separate data-error event.
  bool take_data_error() override { return false; }

 private:
  struct Listed {
    std::wstring path;
    HIDD_ATTRIBUTES attributes;
  };
  struct Held {
    std::unique_ptr<Win32HidDevice> device;
    bool checked_out;
  };

  // Lists the present interfaces with their ids: a held device answers
  // through its own handle, any other interface is opened without access
  // rights (keyboards and mice that refuse to be opened for reading still
  // answer then). Held devices that no longer answer are closed.
  void StartRebuild() {
    listing_.emplace();
    std::vector<const Win32HidDevice*> alive;
    for (std::wstring& path : source_->list()) {
      HIDD_ATTRIBUTES attributes{};
      attributes.Size = sizeof attributes;
      const auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.device->path() == path; });
      if (held != held_.end() && held->device->Answers(attributes)) {
        alive.push_back(held->device.get());
      } else {
        const Handle probe(OpenInterface(path, 0));
        if (!probe.valid() || !HidD_GetAttributes(probe.get(), &attributes)) continue;
      }
      listing_->push_back(Listed{std::move(path), attributes});
    }
    std::erase_if(held_, [&](const Held& h) {
      return !h.checked_out && std::find(alive.begin(), alive.end(), h.device.get()) == alive.end();
    });
  }

  std::atomic<bool> changed_{false};
  bool notified_ = false;
  std::optional<std::vector<std::wstring>> present_;  // the last listing compared
  std::optional<std::vector<Listed>> listing_;        // this rebuild's
  std::vector<Held> held_;
  // Last, so it goes first: its notification writes changed_.
  std::unique_ptr<HidInterfaceSource> source_;
};

}  // namespace

std::unique_ptr<HidController> make_win32_hid_controller(std::unique_ptr<HidInterfaceSource> source) {
  return std::make_unique<Win32HidController>(std::move(source));
}

std::unique_ptr<HidController> make_platform_hid_controller() {
  return make_win32_hid_controller(make_system_hid_interfaces());
}

}  // namespace dedi

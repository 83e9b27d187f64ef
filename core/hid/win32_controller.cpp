// SPDX-License-Identifier: Apache-2.0
// Real keys on Windows: HID interfaces from a HidInterfaceSource (the
// configuration manager's), opened as files and driven through hid.dll.
// Arrivals and removals come as the source's notification, which sets a flag
// the registry takes at its next call, so no window or message loop is
// needed; where the system has no such notification, each call compares the
// list of present HID interfaces with the last one instead.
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
#include <string>
#include <vector>

#include "dedi/hid.h"
#include "dedi/win32_hid.h"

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
  Win32HidDevice(HANDLE handle, const HIDD_ATTRIBUTES& attributes)
      : handle_(handle),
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

 private:
  // A zeroed buffer of the report's length, or of the device's feature
  // report length when that is longer.
  std::vector<std::uint8_t> Padded(std::size_t length) const {
    return std::vector<std::uint8_t>(std::max<std::size_t>(length, feature_length_), 0);
  }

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
    if (!notified_) present_ = source_->list();
  }

  std::vector<HidDevice*> check_out(std::uint16_t vendor_id, std::uint16_t product_id) override {
    std::vector<HidDevice*> found;
    for (const std::wstring& path : source_->list()) {
      // No access rights are needed to read the ids, and keyboards or mice
      // that refuse to be opened for reading still answer them.
      HIDD_ATTRIBUTES attributes{};
      attributes.Size = sizeof attributes;
      {
        const Handle probe(OpenInterface(path, 0));
        if (!probe.valid() || !HidD_GetAttributes(probe.get(), &attributes)) continue;
      }
      if (attributes.VendorID != vendor_id || attributes.ProductID != product_id) continue;
      HANDLE handle = OpenInterface(path, GENERIC_READ | GENERIC_WRITE);
      if (handle == INVALID_HANDLE_VALUE) continue;
      devices_.push_back(std::make_unique<Win32HidDevice>(handle, attributes));
      found.push_back(devices_.back().get());
    }
    return found;
  }

  void check_in_all() override { devices_.clear(); }

  // Listing every HID interface of the machine costs milliseconds, so with
  // a notification a call only reads the flag.
  bool take_device_change() override {
    if (notified_) return changed_.exchange(false);
    std::vector<std::wstring> now = source_->list();
    if (now == present_) return false;
    present_ = std::move(now);
    return true;
  }

  // Failed transfers are reported per call; no input reports are read, so
  // there is no separate data-error event.
  bool take_data_error() override { return false; }

 private:
  std::atomic<bool> changed_{false};
  bool notified_ = false;
  std::vector<std::wstring> present_;  // the last listing, without a notification
  std::vector<std::unique_ptr<Win32HidDevice>> devices_;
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

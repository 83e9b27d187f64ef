// SPDX-License-Identifier: Apache-2.0
// The registry of plugged-in keys: list, cursor, selection and the texts of
// the listed entries.
#include <algorithm>
#include <string>

#include "dedi/ConvertorUnit.h"
#include "dedi/device_registry.h"

namespace dedi {
namespace {

// Passed as both buffer counts to every key that RebuildDeviceList takes into the list.
constexpr int kBufferCount = 128;

// Each ASCII digit from std::to_string widens to one UTF-16 unit; for example, 12 becomes u"12".
std::u16string DecimalText(unsigned value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

}  // namespace

// The lock is opened before the controller is taken. If EnsureDeviceLock throws, HidCtrl stays
// null, the controller passed in is destroyed with the parameter, and every later
// ApplyPendingDeviceChange returns at once.
TclsHID::TclsHID(std::unique_ptr<HidController> controller, CoreOptions options)
    : options_(std::move(options)) {
  // A registry that cannot reach its controller or lock still answers, with zero keys.
  try {
    EnsureDeviceLock();
    HidCtrl = std::move(controller);
    if (HidCtrl) RebuildDeviceList();
  } catch (...) {
    DevList.clear();
  }
}

TclsHID::~TclsHID() {
  // DevList holds pointers to devices the controller checked out, so the list is emptied before
  // they are handed back.
  DevList.clear();
  if (HidCtrl) HidCtrl->check_in_all();
}

void TclsHID::EnsureDeviceLock() {
  // The lock is opened only while DeviceAccessEvent is unset, so SelectDevice can call this again
  // after a failed first try without reopening a held lock.
  if (!DeviceAccessEvent) DeviceAccessEvent = create_or_open_device_lock(options_.lock_name, options_.lock_directory);
}

// Arrivals and removals are applied here, at the start of the owner's next
// call, since nothing delivers them on the owner's thread otherwise.
void TclsHID::ApplyPendingDeviceChange() {
  // With no controller there is nothing to poll, so the list stays as it is, which is empty after
  // a failed construction.
  if (!HidCtrl) return;
  if (HidCtrl->take_device_change()) RebuildDeviceList();
  // A data error is only recorded in last_error_. The list is not rebuilt for it, and a later call
  // that resets last_error_ can hide it.
  if (HidCtrl->take_data_error()) last_error_ = err::kHidError;
}

// Keys of product id 0x8AC8 first, then 0x8ACA, each in the controller's
// order. Cursor and selection are left alone: the transport compares serials.
void TclsHID::RebuildDeviceList() {
  // check_in_all returns every device, so the old pointers must leave DevList first; the list is
  // then refilled from fresh check_out results.
  DevList.clear();
  HidCtrl->check_in_all();
  std::vector<std::uint16_t> product_ids{kProductIdStandard};
  // Only the Library variant lists the extended product id. Every other variant sees only
  // kProductIdStandard keys.
  if (options_.variant == CoreVariant::Library) product_ids.push_back(kProductIdExtended);
  for (const std::uint16_t product_id : product_ids) {
    for (HidDevice* device : HidCtrl->check_out(kTarskVendorId, product_id)) {
      device->set_buffer_counts(kBufferCount, kBufferCount);
      DevList.push_back(device);
    }
  }
}

HidDevice* TclsHID::EntryAt(std::int32_t index) const {
  // Gives nullptr for a negative index, for kNoEntry, or for an index left stale when a rebuild
  // shrank the list. Callers turn that into empty text.
  if (index < 0 || static_cast<std::size_t>(index) >= DevList.size()) return nullptr;
  return DevList[static_cast<std::size_t>(index)];
}

std::uint16_t TclsHID::GetDeviceCount() {
  ApplyPendingDeviceChange();
  // The Library variant keeps the previous error, so a kHidError set by ApplyPendingDeviceChange
  // just before is still visible. Other variants overwrite it with kOk.
  if (options_.variant != CoreVariant::Library) last_error_ = err::kOk;
  return static_cast<std::uint16_t>(DevList.size());
}

void TclsHID::GetFirstDevice() {
  ApplyPendingDeviceChange();
  try {
    last_error_ = err::kOk;
    // With no keys the cursor is parked at kNoEntry, and the Get_CurrDev texts come back empty.
    if (DevList.empty()) {
      device_cursor_ = kNoEntry;
      last_error_ = err::kDeviceNotFound;
    } else {
      device_cursor_ = 0;
    }
  } catch (...) {
    last_error_ = err::kUnknown;
  }
}

void TclsHID::GetNextDevice() {
  ApplyPendingDeviceChange();
  try {
    last_error_ = err::kOk;
    const auto count = static_cast<std::int32_t>(DevList.size());
    // A cursor of -1 steps to entry 0. With 3 keys, a cursor of 2 fails because 2 is not below 3 -
    // 1, so the cursor is reset and kDeviceNotFound is reported.
    if (device_cursor_ >= -1 && device_cursor_ < count - 1) {
      ++device_cursor_;
    } else {
      device_cursor_ = kNoEntry;
      last_error_ = err::kDeviceNotFound;
    }
  } catch (...) {
    last_error_ = err::kUnknown;
  }
}

void TclsHID::SelectDevice(std::u16string_view SerialNo) {
  ApplyPendingDeviceChange();
  std::u16string wanted(SerialNo);
  // The Library variant takes the field count from the text, so "10.20.30" gives 3 fields; other
  // variants always ask for 4. A failed conversion leaves wanted empty.
  if (SerialNo.find(u'.') != std::u16string_view::npos) {
    // Dotted decimal bytes become two upper-case hexadecimal digits each.
    const auto fields = options_.variant == CoreVariant::Library
                            ? static_cast<std::uint16_t>(std::count(SerialNo.begin(), SerialNo.end(), u'.') + 1)
                            : std::uint16_t{4};
    wanted = ConvDelimiteredStringToHexString(SerialNo, fields, u".", u"").value_or(u"");
  }

  // The old selection is dropped before the search, so a failed lookup never leaves the previous
  // key selected.
  last_error_ = err::kDeviceNotFound;
  selected_serial_.clear();
  // No early exit: with duplicate serials the last listed key wins.
  for (std::size_t i = 0; i < DevList.size(); ++i) {
    // The empty check keeps a failed dotted conversion from matching a key whose serial is empty.
    if (!wanted.empty() && DevList[i]->serial_number() == wanted) {
      selected_serial_ = wanted;
      selected_index_ = static_cast<std::int32_t>(i);
      selection_kind_ = kSelectionHidKey;
      EnsureDeviceLock();
      last_error_ = err::kOk;
    }
  }
  // Nothing matched, so the index and kind are reset as well, not just the serial.
  if (selected_serial_.empty()) {
    selected_index_ = kNoEntry;
    selection_kind_ = kSelectionNone;
    last_error_ = err::kDeviceNotFound;
  }
}

std::u16string TclsHID::NameOf(std::int32_t index) {
  ApplyPendingDeviceChange();
  HidDevice* device = EntryAt(index);
  return device ? device->product_string() : std::u16string{};
}

std::u16string TclsHID::DottedSerialOf(std::int32_t index) {
  ApplyPendingDeviceChange();
  HidDevice* device = EntryAt(index);
  if (!device) return {};
  // The hex serial is split into serial.size() / 2 fields, one per digit pair, joined with dots;
  // the conversion failing yields empty text.
  const std::u16string serial = device->serial_number();
  return ConvHexStringToDelimiteredString(serial, static_cast<std::uint16_t>(serial.size() / 2), u".")
      .value_or(u"");
}

std::u16string TclsHID::VersionOf(std::int32_t index) {
  ApplyPendingDeviceChange();
  HidDevice* device = EntryAt(index);
  if (!device) return {};
  const unsigned release = device->release_number();
  // The high byte is the major number and the low byte the minor one: release 259 gives 259 >> 8 =
  // 1 and 259 & 0xFF = 3, so "1.3".
  std::u16string text = DecimalText(release >> 8) + u"." + DecimalText(release & 0xFFu);
  const std::u16string product = device->product_string();
  const auto contains = [&](std::u16string_view part) { return product.find(part) != std::u16string::npos; };
  // "with Data" is tested first, so a product named with both it and "FULL" gets "DP". Only the
  // Library variant also treats "15" in the name as "F".
  if (contains(u"with Data")) {
    text += u"DP";
  } else if (contains(u"FULL") || (options_.variant == CoreVariant::Library && contains(u"15"))) {
    text += u"F";
  }
  return text;
}

// The Curr getters read the enumeration cursor and the Selected getters read the index set by
// SelectDevice. An out-of-range index gives empty text.
std::u16string TclsHID::Get_CurrDevName() { return NameOf(device_cursor_); }
std::u16string TclsHID::Get_CurrDevVer() { return VersionOf(device_cursor_); }
std::u16string TclsHID::Get_CurrDevSerial() { return DottedSerialOf(device_cursor_); }
std::u16string TclsHID::Get_SelectedDevName() { return NameOf(selected_index_); }
std::u16string TclsHID::Get_SelectedDevVer() { return VersionOf(selected_index_); }
std::u16string TclsHID::Get_SelectedDevSerial() { return DottedSerialOf(selected_index_); }

ErrorTextTable TclsHID::TextTable() const {
  // Only two tables are ever chosen here: Library for the Library variant and Service for every
  // other variant, never Client.
  return options_.variant == CoreVariant::Library ? ErrorTextTable::Library : ErrorTextTable::Service;
}
std::u16string TclsHID::Get_ErrDescr() const { return ErrorTextEn(last_error_, TextTable()); }
std::u16string TclsHID::Get_ErrDescrFA() const { return ErrorTextFa(last_error_, TextTable()); }

bool TclsHID::RequireSelection() {
  // Succeeds only after SelectDevice matched a key. Otherwise it records kNoDeviceSelected for the
  // caller to report.
  if (selection_kind_ == kSelectionHidKey) return true;
  last_error_ = err::kNoDeviceSelected;
  return false;
}

}  // namespace dedi

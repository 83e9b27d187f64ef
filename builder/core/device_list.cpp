// SPDX-License-Identifier: Apache-2.0
#include "keywright/device_list.h"

#include "dedi/ConvertorUnit.h"
#include "dedi/errors.h"

namespace keywright {

namespace {

// std::to_string yields only ASCII digits, so widening each char to char16_t gives the same text.
std::u16string Number(unsigned value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

// The singular and plural English forms are chosen here; 3 keys give "3 Devices Found".
TextPair CountText(unsigned count) {
  if (count == 0) return {u"دستگاهي وجود ندارد", u"Device not found"};
  if (count == 1) return {u"1 دستگاه پيدا شد", u"1 Device found"};
  return {Number(count) + u" دستگاه پيدا شد", Number(count) + u" Devices Found"};
}

// The serial the core selected, in the dotted form of the list. The core's
// selected position may point at another key once the list was rebuilt, so
// the serial it remembers decides.
std::u16string SelectedDottedSerial(const dedi::TclsHID& core) {
  const std::u16string& hex = core.SelectedSerial();
  if (hex.empty()) return {};
  return dedi::ConvHexStringToDelimiteredString(hex, static_cast<std::uint16_t>(hex.size() / 2), u".").value_or(u"");
}

}  // namespace

const TextPair kSearchingDeviceText = {u"در حال جستجو", u"Searching Device"};
const TextPair kSelectDeviceFailedText = {u"خطا در انتخاب قفل:", u"Error in selecting device:"};

std::optional<DeviceListing> DevicePoller::Poll() {
  const unsigned count = core_.GetDeviceCount();
  // last_device_count_ starts at -1, which no unsigned count equals, so the first poll always
  // lists; later polls list only when the count changed.
  if (static_cast<int>(count) == last_device_count_) return std::nullopt;
  last_device_count_ = static_cast<int>(count);

  DeviceListing listing;
  listing.count_text = CountText(count);
  const std::u16string selected = SelectedDottedSerial(core_);
  // GetFirstDevice and GetNextDevice step the core's own enumeration. The loop stops after
  // kMaxListedDevices keys or as soon as LastError is no longer kOk.
  core_.GetFirstDevice();
  for (std::size_t i = 0; i < kMaxListedDevices && core_.LastError() == dedi::err::kOk; ++i) {
    const std::u16string serial = core_.Get_CurrDevSerial();
    listing.items.push_back(serial + u" (V." + core_.Get_CurrDevVer() + u")");
    listing.serials.push_back(serial);
    // The item whose serial equals the remembered one is chosen; if two items match, the later
    // index wins.
    if (!selected.empty() && selected == serial) listing.chosen = i;
    core_.GetNextDevice();
  }
  const std::uint8_t ended_on = core_.LastError();
  // kDeviceNotFound is the normal end of the walk and is not reported; only other codes keep their
  // description. A walk cut off at the limit ends on kOk and reports nothing.
  if (ended_on != dedi::err::kOk && ended_on != dedi::err::kDeviceNotFound) listing.enumeration_error = core_.Get_ErrDescr();
  return listing;
}

}  // namespace keywright

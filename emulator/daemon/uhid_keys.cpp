// SPDX-License-Identifier: Apache-2.0
#include "uhid_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "dedi/ConvertorUnit.h"

namespace dedi::emulator {

UhidKeys::UhidKeys(KeyTable& table) : table_(table) {
  // Checked even with no key plugged in, so that a daemon that cannot reach
  // the kernel says so at start rather than at the first plug.
  const int probe = ::open(kUhidPath, O_RDWR | O_CLOEXEC);
  if (probe < 0) throw std::runtime_error(UhidOpenError(errno));
  ::close(probe);
  for (const DeviceInfo& key : table_.Enumerate()) Create(key);
}

UhidKeys::~UhidKeys() {
  std::lock_guard lock(mutex_);
  for (auto& [handle, device] : devices_) device->Remove();
  devices_.clear();
  removed_.clear();
}

void UhidKeys::Create(const DeviceInfo& key) { devices_[key.handle] = std::make_unique<UhidDevice>(table_, key); }

void UhidKeys::Apply(const DeviceEvent& event) {
  std::lock_guard lock(mutex_);
  std::erase_if(removed_, [](const auto& device) { return device->Ended(); });
  if (event.kind == DeviceEventKind::kRemoved) {
    const auto found = devices_.find(event.handle);
    if (found == devices_.end()) return;
    found->second->Remove();
    removed_.push_back(std::move(found->second));
    devices_.erase(found);
    return;
  }
  // Events of two control requests may come in either order: a key unplugged
  // again by now is not created.
  const std::vector<DeviceInfo> plugged = table_.Enumerate();
  const auto key = std::find_if(plugged.begin(), plugged.end(), [&](const auto& k) { return k.handle == event.handle; });
  if (key == plugged.end() || devices_.contains(event.handle)) return;
  try {
    Create(*key);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "dedi-emulator: key %s stays off the kernel: %s\n", ToUtf8(key->serial).c_str(), e.what());
  }
}

}  // namespace dedi::emulator

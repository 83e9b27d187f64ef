// SPDX-License-Identifier: Apache-2.0
// The device lock on Windows: the named auto-reset event every program of the
// family shares. Signalled means free; a successful wait takes it (the event
// resets itself) and signal() gives it back to exactly one waiter.
#include <windows.h>

#include <string>

#include "dedi/device_lock.h"

namespace dedi {
namespace {

std::wstring Widen(const std::string& name) { return std::wstring(name.begin(), name.end()); }

// Created auto-reset and initially signalled; when the system reports any
// error code after creating it (mostly "already exists"), the event is
// opened by name with full access instead, as the other programs do.
HANDLE CreateOrOpenEvent(const std::wstring& name) {
  SetLastError(ERROR_SUCCESS);
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, name.c_str());
  if (GetLastError() != ERROR_SUCCESS) {
    if (event) CloseHandle(event);
    event = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
  }
  return event;
}

class NamedEventDeviceLock final : public DeviceLock {
 public:
  explicit NamedEventDeviceLock(HANDLE event) : event_(event) {}
  ~NamedEventDeviceLock() override {
    if (event_) CloseHandle(event_);
  }
  NamedEventDeviceLock(const NamedEventDeviceLock&) = delete;
  NamedEventDeviceLock& operator=(const NamedEventDeviceLock&) = delete;

  // Only a time-out counts as not obtained; without a handle (neither
  // created nor opened) traffic goes on unserialised.
  bool wait(std::chrono::milliseconds timeout) override {
    if (!event_) return true;
    const auto ms = timeout.count() < 0 ? 0 : timeout.count();
    const DWORD limit = ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
    return WaitForSingleObject(event_, limit) != WAIT_TIMEOUT;
  }

  void signal() override {
    if (event_) SetEvent(event_);
  }

 private:
  HANDLE event_;
};

}  // namespace

// The name lives in the caller's local object namespace (no "Global\"
// prefix), so programs of one logon share it; `directory` has no meaning here.
std::unique_ptr<DeviceLock> create_or_open_device_lock(const std::string& name, const std::string& /*directory*/) {
  return std::make_unique<NamedEventDeviceLock>(CreateOrOpenEvent(Widen(name)));
}

}  // namespace dedi

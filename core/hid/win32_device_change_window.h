// SPDX-License-Identifier: Apache-2.0
// Arrivals and removals of one device interface class as window messages: a
// message-only window of the calling thread, registered with
// RegisterDeviceNotificationW. The system sends it WM_DEVICECHANGE, which
// the thread receives while it processes messages: in its own message loop,
// or in Deliver().
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace dedi {

class DeviceChangeWindow {
 public:
  // nullptr when the window or its registration cannot be made.
  static std::unique_ptr<DeviceChangeWindow> Create(const GUID& interface_class, std::function<void()> changed);
  ~DeviceChangeWindow();
  DeviceChangeWindow(const DeviceChangeWindow&) = delete;
  DeviceChangeWindow& operator=(const DeviceChangeWindow&) = delete;

  // Handles the messages that wait for the window. False on another thread,
  // and once the window has gone (it ends with its thread).
  bool Deliver();

  DWORD thread() const { return thread_; }

 private:
  DeviceChangeWindow(const GUID& interface_class, std::function<void()> changed);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM event, LPARAM data);
  bool Concerns(WPARAM event, LPARAM data) const;

  const GUID class_;
  const std::function<void()> changed_;
  const DWORD thread_;
  HWND window_ = nullptr;
  HDEVNOTIFY registration_ = nullptr;
};

}  // namespace dedi

// SPDX-License-Identifier: Apache-2.0
#include "win32_device_change_window.h"

#include <dbt.h>

#include "dedi/win32_hid.h"

namespace dedi {

DeviceChangeWindow::DeviceChangeWindow(const GUID& interface_class, std::function<void()> changed)
    : class_(interface_class), changed_(std::move(changed)), thread_(GetCurrentThreadId()) {}

std::unique_ptr<DeviceChangeWindow> DeviceChangeWindow::Create(const GUID& interface_class,
                                                               std::function<void()> changed) {
  // The window procedure is code of this module: an application that frees
  // the library without _Finalize must not leave a window, or a window class,
  // calling into unmapped memory, so the module stays for the rest of the
  // process.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&Procedure), &module)) {
    return nullptr;
  }
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = kDeviceChangeWindowClass;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  std::unique_ptr<DeviceChangeWindow> self(new DeviceChangeWindow(interface_class, std::move(changed)));
  self->window_ =
      CreateWindowExW(0, kDeviceChangeWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (!self->window_) return nullptr;
  SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = interface_class;
  self->registration_ = RegisterDeviceNotificationW(self->window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  if (!self->registration_) return nullptr;
  return self;
}

DeviceChangeWindow::~DeviceChangeWindow() {
  if (registration_) UnregisterDeviceNotification(registration_);
  if (!window_) return;
  // Only the window's thread may destroy it; ended from another thread, it
  // forgets this object at once and closes when its thread next looks.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  if (GetCurrentThreadId() == thread_) {
    DestroyWindow(window_);
  } else {
    PostMessageW(window_, WM_CLOSE, 0, 0);
  }
}

bool DeviceChangeWindow::Deliver() {
  if (GetCurrentThreadId() != thread_ || !IsWindow(window_)) return false;
  // Sent messages of the thread are handled by any peek; of the posted ones
  // only the window's are taken, so the application's stay in its queue.
  MSG message;
  while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  return true;
}

LRESULT CALLBACK DeviceChangeWindow::Procedure(HWND window, UINT message, WPARAM event, LPARAM data) {
  if (message != WM_DEVICECHANGE) return DefWindowProcW(window, message, event, data);
  const auto* self = reinterpret_cast<const DeviceChangeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && self->Concerns(event, data)) self->changed_();
  return TRUE;
}

bool DeviceChangeWindow::Concerns(WPARAM event, LPARAM data) const {
  if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return false;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return false;
  return IsEqualGUID(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header)->dbcc_classguid, class_) != 0;
}

}  // namespace dedi

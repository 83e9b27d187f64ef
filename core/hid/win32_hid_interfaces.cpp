// SPDX-License-Identifier: Apache-2.0
// The system's HID interfaces on Windows: listed by the configuration manager
// (cfgmgr32), arrivals and removals told by its notification where the system
// has it, else by window messages (win32_device_change_window).
#include <windows.h>

#include <cfgmgr32.h>
// MinGW's HID headers declare C functions without extern "C".
extern "C" {
#include <hidsdi.h>
}

#include <cwchar>
#include <string>

#include "dedi/win32_hid.h"
#include "hid_trace.h"
#include "win32_device_change_window.h"

namespace dedi {
namespace {

GUID HidInterfaceClass() {
  GUID hid_class;
  HidD_GetHidGuid(&hid_class);
  return hid_class;
}

// MinGW's cfgmgr32.h has the notification's types but not its functions.
using RegisterNotification = CONFIGRET(WINAPI*)(PCM_NOTIFY_FILTER, PVOID, PCM_NOTIFY_CALLBACK, PHCMNOTIFICATION);
using UnregisterNotification = CONFIGRET(WINAPI*)(HCMNOTIFICATION);

template <typename F>
F CfgmgrFunction(const char* name) {
  HMODULE cfgmgr = GetModuleHandleW(L"cfgmgr32.dll");
  // Through void (*)(), the type that converts to any function type.
  return cfgmgr ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(cfgmgr, name))) : nullptr;
}

class SystemHidInterfaces final : public HidInterfaceSource {
 public:
  ~SystemHidInterfaces() override {
    // Waits for a callback that is running, so `changed_` outlives it.
    if (registration_) unregister_(registration_);
  }

  std::vector<std::wstring> list() override {
    GUID hid_class = HidInterfaceClass();
    for (;;) {
      ULONG units = 0;
      if (CM_Get_Device_Interface_List_SizeW(&units, &hid_class, nullptr, CM_GET_DEVICE_INTERFACE_LIST_PRESENT) !=
          CR_SUCCESS) {
        return {};
      }
      std::wstring list(units, L'\0');
      const CONFIGRET result = CM_Get_Device_Interface_ListW(&hid_class, nullptr, list.data(), units,
                                                             CM_GET_DEVICE_INTERFACE_LIST_PRESENT);
      // A device arrived between the two calls: ask again.
      if (result == CR_BUFFER_SMALL) continue;
      if (result != CR_SUCCESS) return {};
      std::vector<std::wstring> paths;
      for (const wchar_t* entry = list.c_str(); *entry; entry += std::wcslen(entry) + 1) paths.emplace_back(entry);
      return paths;
    }
  }

  bool watch(std::function<void()> changed) override {
    if (registration_ || window_) return false;
    if (WatchConfigurationManager(changed)) {
      hid_trace("arrivals and removals: CM_Register_Notification");
      return true;
    }
    window_ = DeviceChangeWindow::Create(HidInterfaceClass(), std::move(changed));
    if (window_) {
      hid_trace("arrivals and removals: RegisterDeviceNotificationW, WM_DEVICECHANGE to a message-only window of "
                "thread " + std::to_string(window_->thread()) + " (no CM_Register_Notification)");
    }
    return window_ != nullptr;
  }

  bool deliver_pending() override { return !window_ || window_->Deliver(); }

 private:
  bool WatchConfigurationManager(const std::function<void()>& changed) {
    // Looked up at run time: the DLLs must still load where it is missing
    // (before Windows 8, and in Wine 8).
    const auto register_notification = CfgmgrFunction<RegisterNotification>("CM_Register_Notification");
    unregister_ = CfgmgrFunction<UnregisterNotification>("CM_Unregister_Notification");
    if (!register_notification || !unregister_) return false;
    changed_ = changed;
    CM_NOTIFY_FILTER filter{};
    filter.cbSize = sizeof filter;
    filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
    filter.u.DeviceInterface.ClassGuid = HidInterfaceClass();
    if (register_notification(&filter, this, &Notified, &registration_) != CR_SUCCESS) {
      registration_ = nullptr;
      return false;
    }
    // The callback is code of this module: an application that frees the
    // library without _Finalize must not leave the system calling into
    // unmapped memory, so the module stays for the rest of the process.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&Notified), &self);
    return true;
  }

  static DWORD CALLBACK Notified(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA,
                                 DWORD) {
    if (action == CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL || action == CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL) {
      static_cast<SystemHidInterfaces*>(context)->changed_();
    }
    return ERROR_SUCCESS;
  }

  std::function<void()> changed_;
  UnregisterNotification unregister_ = nullptr;
  HCMNOTIFICATION registration_ = nullptr;
  std::unique_ptr<DeviceChangeWindow> window_;
};

}  // namespace

std::unique_ptr<HidInterfaceSource> make_system_hid_interfaces() { return std::make_unique<SystemHidInterfaces>(); }

}  // namespace dedi

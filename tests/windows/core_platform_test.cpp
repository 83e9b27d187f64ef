// SPDX-License-Identifier: Apache-2.0
// The core's Windows platform files under Wine: code pages through
// WideCharToMultiByte, the named device event, the registry over the
// SetupAPI/hid.dll backend, and how that backend follows arrivals and
// removals.
#include <windows.h>

#include <dbt.h>
// MinGW's HID headers declare C functions without extern "C".
extern "C" {
#include <hidsdi.h>
}

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "checks.h"
#include "dedi/ConvertorUnit.h"
#include "dedi/device_lock.h"
#include "dedi/device_registry.h"
#include "dedi/errors.h"
#include "dedi/hid.h"
#include "dedi/win32_hid.h"

using namespace std::chrono_literals;

namespace {

void NamedCharacterSets() {
  struct Case {
    std::u16string text;
    const char* charset;
    std::string expected;
  };
  const Case cases[] = {
      {u"A\u00E9\u20AC", "ISO-8859-1", "A\xE9?"},
      {u"\u20AC\u06A9", "WINDOWS-1256", "\x80\x98"},
      {u"\u20AC\u06A9", "windows-1252", "\x80?"},
      // No look-alikes: U+0100 is not turned into 'A'.
      {u"\u0100", "WINDOWS-1252", "?"},
      {u"\u00E9\u4E00", "UTF-8", "\xC3\xA9\xE4\xB8\x80"},
      {u"", "ISO-8859-1", ""},
  };
  for (const Case& c : cases) CHECK_EQ(dedi::EncodeForWire(c.text, c.charset), c.expected);

  for (const char* unknown : {"NO-SUCH-CHARSET", "CP99999", "ISO-8859-77", "WINDOWS-"}) {
    bool threw = false;
    try {
      dedi::EncodeForWire(u"A", unknown);
    } catch (const std::invalid_argument&) {
      threw = true;
    }
    CHECK(threw);
  }
}

// The system's ANSI code page under Wine follows LANG; the harness runs with
// an English locale, whose code page is windows-1252.
void AnsiCodePage() {
  CHECK_EQ(GetACP(), 1252u);
  CHECK_EQ(dedi::ToAnsiBytes(u"AB\u00E9\u20AC\u4E00"), std::string("AB\xE9\x80?"));
  CHECK_EQ(dedi::ConvStringToDelimiteredString(u"A\u00E9", 2, u".").value_or(u"-"), std::u16string(u"65.233"));
}

std::string UniqueName(const char* what) {
  return std::string("DediTest-") + what + "-" + std::to_string(GetCurrentProcessId());
}

// The event itself, seen through the raw API: auto-reset and created signalled.
void EventIsAutoResetAndStartsSignalled() {
  const std::string name = UniqueName("flags");
  const auto lock = dedi::create_or_open_device_lock(name);
  const std::wstring wide(name.begin(), name.end());
  HANDLE raw = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, wide.c_str());
  CHECK(raw != nullptr);
  if (!raw) return;
  CHECK_EQ(WaitForSingleObject(raw, 0), WAIT_OBJECT_0);
  // Taken by that wait: an auto-reset event does not stay signalled.
  CHECK_EQ(WaitForSingleObject(raw, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CHECK(!lock->wait(20ms));
  SetEvent(raw);
  CHECK(lock->wait(0ms));
  lock->signal();
  CloseHandle(raw);
}

void LockWaitsTimeOutAndSignalReleasesOneWaiter() {
  const std::string name = UniqueName("lock");
  const auto first = dedi::create_or_open_device_lock(name);
  // The second opens the existing event instead of creating another.
  const auto second = dedi::create_or_open_device_lock(name);
  CHECK(first->wait(1000ms));
  const auto started = std::chrono::steady_clock::now();
  CHECK(!second->wait(100ms));
  CHECK(std::chrono::steady_clock::now() - started >= 90ms);
  first->signal();
  CHECK(second->wait(0ms));
  CHECK(!first->wait(0ms));
  second->signal();
}

// The child's side: take the lock the parent holds, then give it back.
int TakeInChild(const std::string& name) {
  const auto lock = dedi::create_or_open_device_lock(name);
  if (!lock->wait(10000ms)) return 2;
  lock->signal();
  return 0;
}

void LockIsSharedAcrossProcesses() {
  const std::string name = UniqueName("process");
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --take " + std::wstring(name.begin(), name.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const auto lock = dedi::create_or_open_device_lock(name);
  CHECK(lock->wait(0ms));  // held here before the child starts
  CHECK(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
  if (!child.hProcess) return;
  Sleep(300);
  // The child is still waiting: it cannot take what this process holds.
  CHECK_EQ(WaitForSingleObject(child.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  lock->signal();
  CHECK_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  DWORD exit_code = 99;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CHECK_EQ(exit_code, 0ul);
  // The child signalled on its way out: free again.
  CHECK(lock->wait(0ms));
  lock->signal();
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
}

// Wine's machine has no keys: the registry over the real backend lists none
// and a selection fails cleanly.
void RegistryOverTheWindowsBackend() {
  dedi::CoreOptions options;
  options.lock_name = UniqueName("registry");
  dedi::TclsHID core(dedi::make_platform_hid_controller(), options);
  CHECK_EQ(core.GetDeviceCount(), 0);
  core.SelectDevice(u"10.27.44.61");
  CHECK_EQ(core.LastError(), dedi::err::kDeviceNotFound);
  core.GetFirstDevice();
  CHECK_EQ(core.LastError(), dedi::err::kDeviceNotFound);
  CHECK_EQ(core.Get_CurrDevName(), std::u16string());
}

// ---- arrivals and removals -----------------------------------------------------

// A HID interface source that counts its listings and hands its change
// callback to the test. Its paths lead nowhere, so no key is ever opened.
struct InterfaceLog {
  int listings = 0;
  std::vector<std::wstring> paths;
  std::function<void()> notify;
};

class LoggedInterfaces final : public dedi::HidInterfaceSource {
 public:
  LoggedInterfaces(std::shared_ptr<InterfaceLog> log, bool offers_notification)
      : log_(std::move(log)), offers_notification_(offers_notification) {}
  std::vector<std::wstring> list() override {
    ++log_->listings;
    return log_->paths;
  }
  bool watch(std::function<void()> changed) override {
    if (offers_notification_) log_->notify = std::move(changed);
    return offers_notification_;
  }

 private:
  std::shared_ptr<InterfaceLog> log_;
  bool offers_notification_;
};

// One round of the calls an application makes, each of which applies
// pending device changes first.
void CallsOfAnApplication(dedi::TclsHID& core) {
  core.GetDeviceCount();
  core.GetFirstDevice();
  core.SelectDevice(u"10.27.44.61");
  core.GetDeviceReady();
  core.GetDataByte(u"10.20.30.40", u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", 0);
}

dedi::TclsHID RegistryOver(const std::shared_ptr<InterfaceLog>& log, bool offers_notification) {
  dedi::CoreOptions options;
  options.lock_name = UniqueName("changes");
  return dedi::TclsHID(dedi::make_win32_hid_controller(std::make_unique<LoggedInterfaces>(log, offers_notification)),
                       options);
}

// With a notification, calls list nothing; each notified change, however
// many come before the next call and from whatever thread, is one rebuild,
// and a rebuild lists once for both product ids.
void ChangesByNotification() {
  const auto log = std::make_shared<InterfaceLog>();
  dedi::TclsHID core = RegistryOver(log, true);
  const int per_rebuild = log->listings;  // the first list, built at once
  CHECK_EQ(per_rebuild, 1);
  CHECK(log->notify != nullptr);
  if (!log->notify) return;
  for (int i = 0; i < 10; ++i) CallsOfAnApplication(core);
  CHECK_EQ(log->listings, per_rebuild);

  log->notify();
  log->notify();
  CallsOfAnApplication(core);
  CHECK_EQ(log->listings, 2 * per_rebuild);
  CallsOfAnApplication(core);
  CHECK_EQ(log->listings, 2 * per_rebuild);

  std::thread system_thread([&] { log->notify(); });
  system_thread.join();
  core.GetDeviceCount();
  CHECK_EQ(log->listings, 3 * per_rebuild);
}

// Without one, each call lists and compares; only a different list rebuilds.
void ChangesByListingWithoutNotification() {
  const int per_rebuild = [] {
    const auto log = std::make_shared<InterfaceLog>();
    RegistryOver(log, true);
    return log->listings;
  }();
  const auto log = std::make_shared<InterfaceLog>();
  dedi::TclsHID core = RegistryOver(log, false);
  int listings = log->listings;
  core.GetDeviceCount();
  CHECK_EQ(log->listings, listings + 1);
  listings = log->listings;
  log->paths.push_back(L"\\\\?\\hid#nothing#1");  // an arrival
  core.GetDeviceCount();
  CHECK_EQ(log->listings, listings + 1 + per_rebuild);
  listings = log->listings;
  core.GetDeviceCount();
  CHECK_EQ(log->listings, listings + 1);
}

bool SystemHasConfigurationManagerNotification() {
  HMODULE cfgmgr = GetModuleHandleW(L"cfgmgr32.dll");
  return cfgmgr != nullptr && GetProcAddress(cfgmgr, "CM_Register_Notification") != nullptr;
}

HWND DeviceChangeWindow() { return FindWindowExW(HWND_MESSAGE, nullptr, dedi::kDeviceChangeWindowClass, nullptr); }

// What the system under test offers: Windows 8 and later have the
// configuration manager's notification; where it is missing (Windows 7,
// Wine 8) a message-only window of the calling thread takes the system's
// WM_DEVICECHANGE instead.
void SystemNotificationRoute() {
  const bool configuration_manager = SystemHasConfigurationManagerNotification();
  {
    const auto system = dedi::make_system_hid_interfaces();
    CHECK(system->watch([] {}));
    const HWND window = DeviceChangeWindow();
    std::printf("HID interface notification: %s\n",
                configuration_manager ? "CM_Register_Notification"
                : window              ? "RegisterDeviceNotificationW, window messages (no CM_Register_Notification)"
                                      : "none");
    CHECK_EQ(window != nullptr, !configuration_manager);
  }
  CHECK(DeviceChangeWindow() == nullptr);
}

// The system's source with its listings counted.
class CountedSystemInterfaces final : public dedi::HidInterfaceSource {
 public:
  explicit CountedSystemInterfaces(std::shared_ptr<InterfaceLog> log)
      : log_(std::move(log)), system_(dedi::make_system_hid_interfaces()) {}
  std::vector<std::wstring> list() override {
    ++log_->listings;
    return system_->list();
  }
  bool watch(std::function<void()> changed) override { return system_->watch(std::move(changed)); }
  bool deliver_pending() override { return system_->deliver_pending(); }

 private:
  std::shared_ptr<InterfaceLog> log_;
  std::unique_ptr<dedi::HidInterfaceSource> system_;
};

// WM_DEVICECHANGE as the system sends it: from another thread, with the
// broadcast structure of a device interface in lParam (such messages cannot
// be posted). The sender waits until the window's thread takes it.
class SystemSender {
 public:
  SystemSender(HWND window, WPARAM event, const GUID& interface_class) : event_(event) {
    data_.dbcc_size = sizeof data_;
    data_.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    data_.dbcc_classguid = interface_class;
    thread_ = std::thread([this, window] {
      DWORD_PTR result = 0;
      delivered_ = SendMessageTimeoutW(window, WM_DEVICECHANGE, event_, reinterpret_cast<LPARAM>(&data_),
                                       SMTO_NORMAL, 10000, &result) != 0;
    });
    // Until the message waits for this thread.
    for (int i = 0; i < 2000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i) Sleep(1);
  }
  // True when the window's thread took the message.
  bool Finish() {
    thread_.join();
    return delivered_;
  }

 private:
  WPARAM event_;
  DEV_BROADCAST_DEVICEINTERFACE_W data_{};
  std::atomic<bool> delivered_{false};
  std::thread thread_;
};

GUID HidClass() {
  GUID hid_class;
  HidD_GetHidGuid(&hid_class);
  return hid_class;
}

// The window route under a registry: the system's arrival or removal of a
// HID interface makes the next call rebuild once and only once, whether that
// call or the application's own message loop takes the message; other
// device events rebuild nothing; calls on another thread, which the window's
// messages cannot reach, compare listings instead.
void WindowMessagesRebuildOnce() {
  if (SystemHasConfigurationManagerNotification()) {
    std::printf("the window route is not taken here: this system has CM_Register_Notification\n");
    return;
  }
  const auto log = std::make_shared<InterfaceLog>();
  dedi::CoreOptions options;
  options.lock_name = UniqueName("window");
  {
    dedi::TclsHID core(dedi::make_win32_hid_controller(std::make_unique<CountedSystemInterfaces>(log)), options);
    const HWND window = DeviceChangeWindow();
    CHECK(window != nullptr);
    if (!window) return;
    CHECK_EQ(log->listings, 1);
    for (int i = 0; i < 3; ++i) CallsOfAnApplication(core);
    CHECK_EQ(log->listings, 1);

    for (const WPARAM event : {WPARAM{DBT_DEVICEARRIVAL}, WPARAM{DBT_DEVICEREMOVECOMPLETE}}) {
      SystemSender sender(window, event, HidClass());
      const int before = log->listings;
      CallsOfAnApplication(core);  // the first call takes the message
      CHECK(sender.Finish());
      CHECK_EQ(log->listings, before + 1);
      CallsOfAnApplication(core);
      CHECK_EQ(log->listings, before + 1);
    }

    // The application's message loop takes both; the next call rebuilds once.
    {
      const int before = log->listings;
      SystemSender arrival(window, DBT_DEVICEARRIVAL, HidClass());
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      CHECK(arrival.Finish());
      SystemSender removal(window, DBT_DEVICEREMOVECOMPLETE, HidClass());
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      CHECK(removal.Finish());
      CHECK_EQ(log->listings, before);
      CallsOfAnApplication(core);
      CallsOfAnApplication(core);
      CHECK_EQ(log->listings, before + 1);
    }

    // Another interface class, and events that are no arrival or removal.
    const GUID other_class = {0x53f5630d, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
    const int before = log->listings;
    for (const auto& [event, interface_class] : {std::pair{WPARAM{DBT_DEVICEARRIVAL}, other_class},
                                                 std::pair{WPARAM{DBT_DEVICEQUERYREMOVE}, HidClass()},
                                                 std::pair{WPARAM{DBT_DEVICEREMOVEPENDING}, HidClass()}}) {
      SystemSender sender(window, event, interface_class);
      CallsOfAnApplication(core);
      CHECK(sender.Finish());
    }
    CHECK_EQ(log->listings, before);

    // Another thread: one listing per call, a rebuild for the first (what
    // the window may have missed) and for none after.
    std::thread other([&] {
      core.GetDeviceCount();
      CHECK_EQ(log->listings, before + 2);
      core.GetDeviceCount();
      CHECK_EQ(log->listings, before + 3);
    });
    other.join();
  }
  CHECK(DeviceChangeWindow() == nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--take") return TakeInChild(argv[2]);
  // The backend says which route brings arrivals and removals.
  _putenv("DEDI_HID_TRACE=1");
  NamedCharacterSets();
  AnsiCodePage();
  EventIsAutoResetAndStartsSignalled();
  LockWaitsTimeOutAndSignalReleasesOneWaiter();
  LockIsSharedAcrossProcesses();
  RegistryOverTheWindowsBackend();
  ChangesByNotification();
  ChangesByListingWithoutNotification();
  SystemNotificationRoute();
  WindowMessagesRebuildOnce();
  return dedi::wintest::Finish("core_platform_test");
}

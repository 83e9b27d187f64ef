// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/settings_key_win32.h"
#include "platform/win32_text.h"
#include "program/service_control.h"

namespace dedi::service {
namespace {

// What the service control manager needs for a start or stop (milliseconds).
constexpr DWORD kPendingWaitHint = 30000;
// How long uninstall waits for a running service to reach STOPPED; deletion follows even if it has
// not.
constexpr auto kUninstallStopWait = std::chrono::seconds(30);

// The default GetLastError is evaluated at the call, before the message is built, so it still
// holds the code of the failed call.
[[noreturn]] void Fail(const std::string& what, DWORD code = GetLastError()) {
  throw std::runtime_error(what + ": " + SystemErrorText(code));
}

// Closes a service manager handle when it goes.
struct ScHandle {
  // A null handle from a failed open is kept and simply not closed.
  SC_HANDLE handle;
  explicit ScHandle(SC_HANDLE h) : handle(h) {}
  ~ScHandle() {
    if (handle) CloseServiceHandle(handle);
  }
  ScHandle(const ScHandle&) = delete;
  ScHandle& operator=(const ScHandle&) = delete;
};

// The run of the service process; the dispatcher's ServiceMain takes no context.
struct ServiceRun {
  // folder and make_registry point at RunUnderServiceManager's arguments, which live until the
  // dispatcher returns; control is written on the handler's thread and read by ServiceMain's,
  // hence atomic.
  InstallFolder* folder = nullptr;
  const RegistryFactory* make_registry = nullptr;
  SERVICE_STATUS_HANDLE status_handle = nullptr;
  SERVICE_STATUS status{};
  HANDLE stop_requested = nullptr;
  std::atomic<DWORD> control{0};
  bool failed = false;

  // Only RUNNING accepts stop and shutdown. Pending states get the wait hint and a check point one
  // higher than the last report: START_PENDING gives 1, a later STOP_PENDING 2; any other state
  // resets it to 0. ERROR_SERVICE_SPECIFIC_ERROR carries service code 1.
  void Report(DWORD state, DWORD exit_code = NO_ERROR) {
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWaitHint = pending ? kPendingWaitHint : 0;
    status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
    status.dwWin32ExitCode = exit_code;
    status.dwServiceSpecificExitCode = exit_code == ERROR_SERVICE_SPECIFIC_ERROR ? 1 : 0;
    SetServiceStatus(status_handle, &status);
  }
};
// Hands the run to ServiceMain, which the dispatcher calls without a context.
ServiceRun* g_run = nullptr;

std::wstring ServiceNameW() { return ToWide(kServiceName); }

// Records which control came so ServiceMain can choose shutdown or stop, reports STOP_PENDING and
// wakes ServiceMain; INTERROGATE is acknowledged, other controls are refused.
DWORD WINAPI ControlHandler(DWORD control, DWORD /*event_type*/, void* /*event_data*/, void* context) {
  auto* run = static_cast<ServiceRun*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      run->control = control;
      run->Report(SERVICE_STOP_PENDING);
      SetEvent(run->stop_requested);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// The service's "Environment" value (NAME=VALUE strings), which Windows
// hands to a service process itself and Wine's service manager ignores;
// applied here so the same setting works under both.
void ApplyServiceEnvironment() {
  const std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\" + ServiceNameW();
  // This first call only asks for the size; a missing key or value leaves the environment as it
  // was.
  DWORD size = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Environment", RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return;
  // Two extra zeroed wide characters keep the list ending in an empty entry even if the stored
  // value lacks its terminators.
  std::vector<wchar_t> block(size / sizeof(wchar_t) + 2, L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Environment", RRF_RT_REG_MULTI_SZ, nullptr, block.data(),
                   &size) != ERROR_SUCCESS)
    return;
  // Walks the strings until the empty one; entries with no '=' or starting with '=' are skipped.
  for (const wchar_t* entry = block.data(); *entry; entry += wcslen(entry) + 1) {
    if (wcschr(entry, L'=') != nullptr && entry[0] != L'=') _wputenv(entry);  // the C run-time's copy too
  }
}

// If the control handler cannot be registered, no status can be reported, so it returns at once.
// The environment is applied before the host is built.
void WINAPI ServiceMain(DWORD /*argc*/, LPWSTR* /*argv*/) {
  ServiceRun& run = *g_run;
  run.status_handle = RegisterServiceCtrlHandlerExW(ServiceNameW().c_str(), ControlHandler, &run);
  if (!run.status_handle) return;
  run.Report(SERVICE_START_PENDING);
  ApplyServiceEnvironment();
  try {
    {
      ServiceHost host(*run.folder, HostSettings::From(ReadServiceSettings()), *run.make_registry);
      host.ServiceStart();
      run.Report(SERVICE_RUNNING);
      WaitForSingleObject(run.stop_requested, INFINITE);
      // A system shutdown goes through ServiceShutdown, which logs it and then runs the stop
      // sequence.
      if (run.control == SERVICE_CONTROL_SHUTDOWN) {
        host.ServiceShutdown();
      } else {
        host.ServiceStop();
      }
    }
    run.Report(SERVICE_STOPPED);
  } catch (const std::exception& error) {
    // Bad settings, or not even the log could be written: the service cannot run.
    run.failed = true;
    // A failure to write the log is swallowed so that STOPPED is still reported.
    try {
      ServiceLog(*run.folder).LogFailure("Start", error.what());
    } catch (const std::exception&) {
    }
    run.Report(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR);
  }
}

HANDLE g_console_stop = nullptr;

// Any console control event sets the stop event and returns TRUE, marking it handled.
BOOL WINAPI ConsoleHandler(DWORD /*event*/) {
  SetEvent(g_console_stop);
  return TRUE;
}

std::wstring ProgramPath() {
  // 32768 wide characters is the longest extended path; a result that fills the buffer counts as
  // truncated and fails.
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) Fail("cannot find this program's path");
  return std::wstring(path.data(), length);
}

// A first INSTALL makes the program's folder the install folder; a Path set
// before (by hand or by an installer) stays. Every INSTALL leaves the key to
// the administrators.
void SetDefaultInstallFolder(const std::wstring& program) {
  // The key is protected before Path is looked at; if protecting throws, the key is closed and the
  // error passed on.
  HKEY key = nullptr;
  const LONG created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToWide(kSettingsRegistryKey).c_str(), 0, nullptr, 0,
                                       KEY_QUERY_VALUE | KEY_SET_VALUE | WRITE_DAC, nullptr, &key, nullptr);
  if (created != ERROR_SUCCESS) Fail("cannot create the registry key " + SettingsLocation(), static_cast<DWORD>(created));
  try {
    ProtectSettingsKey(key);
  } catch (...) {
    RegCloseKey(key);
    throw;
  }
  // Null buffers make this a test for existence only; a status other than not-found is kept and
  // checked after the key is closed.
  LONG status = RegQueryValueExW(key, L"Path", nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_FILE_NOT_FOUND) {
    // The folder keeps the trailing backslash: "C:\Apps\web\svc.exe" gives "C:\Apps\web\"; the
    // byte size includes the terminating null.
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
    status = RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) Fail("cannot set Path under " + SettingsLocation(), static_cast<DWORD>(status));
}

}  // namespace

// The event is manual-reset, so it stays set once any console control event arrives.
int RunInForeground(InstallFolder& folder, const RegistryFactory& make_registry) {
  g_console_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(ConsoleHandler, TRUE);
  ServiceHost host(folder, HostSettings::From(ReadServiceSettings()), make_registry);
  host.ServiceStart();
  WaitForSingleObject(g_console_stop, INFINITE);
  host.ServiceStop();
  return 0;
}

// StartServiceCtrlDispatcherW blocks until the service has stopped, so run may live on this stack
// while ServiceMain and ControlHandler use it through g_run.
int RunUnderServiceManager(InstallFolder& folder, const RegistryFactory& make_registry) {
  ServiceRun run;
  run.folder = &folder;
  run.make_registry = &make_registry;
  run.stop_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_run = &run;
  std::wstring name = ServiceNameW();
  // The table ends with a null entry; name keeps the service name's storage alive during the call.
  SERVICE_TABLE_ENTRYW table[] = {{name.data(), ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) {
    const DWORD error = GetLastError();
    // This error means the process was not started by the service control manager.
    if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
      throw std::runtime_error("only the service control manager starts this command; 'run' runs in the foreground");
    Fail("the service dispatcher did not start", error);
  }
  return run.failed ? 1 : 0;
}

// The command line quotes the program path and adds the "service" argument; the default install
// folder is set only once the service has been created.
std::string InstallService(InstallFolder& /*folder*/) {
  const std::wstring program = ProgramPath();
  const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager.handle) Fail("cannot open the service control manager");
  const std::wstring command = L"\"" + program + L"\" service";
  const ScHandle service(CreateServiceW(manager.handle, ServiceNameW().c_str(), ToWide(kServiceDisplayName).c_str(),
                                        SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                        SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, nullptr,
                                        nullptr));
  if (!service.handle) Fail(std::string("cannot create the service ") + kServiceName);
  SetDefaultInstallFolder(program);
  return std::string("Service installed successfully (") + kServiceName + ")";
}

std::string UninstallService() {
  const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.handle) Fail("cannot open the service control manager");
  const ScHandle service(OpenServiceW(manager.handle, ServiceNameW().c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service.handle) {
    const DWORD error = GetLastError();
    if (error == ERROR_SERVICE_DOES_NOT_EXIST)
      throw std::runtime_error(std::string("the service is not installed: no ") + kServiceName);
    Fail(std::string("cannot open the service ") + kServiceName, error);
  }
  // A running service is stopped first, so that it goes at once.
  SERVICE_STATUS status{};
  // ControlService fails when the service is not running, and deletion follows at once; otherwise
  // the state is polled every 100 ms until STOPPED, a failed query or the deadline.
  if (ControlService(service.handle, SERVICE_CONTROL_STOP, &status)) {
    const auto deadline = std::chrono::steady_clock::now() + kUninstallStopWait;
    while (QueryServiceStatus(service.handle, &status) && status.dwCurrentState != SERVICE_STOPPED &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!DeleteService(service.handle)) Fail(std::string("cannot delete the service ") + kServiceName);
  return "Service uninstalled successfully";
}

}  // namespace dedi::service

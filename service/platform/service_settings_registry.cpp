// SPDX-License-Identifier: Apache-2.0
#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/service_settings.h"
#include "platform/settings_key_win32.h"
#include "platform/win32_text.h"

namespace dedi::service {

// Every string or number value of the key, as the file's name=value lines.
SettingsFile ReadServiceSettings() {
  SettingsFile settings;
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ToWide(kSettingsRegistryKey).c_str(), 0, KEY_READ, &key);
  // A missing key leaves the status Missing, as a missing settings file does; any other open error
  // makes it Unreadable.
  if (opened == ERROR_FILE_NOT_FOUND) return settings;
  if (opened != ERROR_SUCCESS) {
    settings.status = SettingsStatus::Unreadable;
    return settings;
  }
  settings.status = SettingsStatus::Read;
  std::vector<wchar_t> name(16384);  // the longest value name the registry allows
  std::vector<BYTE> data;
  // Each value is enumerated twice, first without a data buffer to learn its size and then into a
  // buffer of that size; a value that fails either call is skipped, and only ERROR_NO_MORE_ITEMS
  // ends the loop.
  for (DWORD index = 0;; ++index) {
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD size = 0;
    LONG status = RegEnumValueW(key, index, name.data(), &name_length, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    // One extra wchar_t of zeros keeps the text terminated even when the stored string lacks its
    // terminator.
    data.assign(size + sizeof(wchar_t), 0);
    // The name length is both input and output, so it is reset to the buffer size before the
    // second call.
    name_length = static_cast<DWORD>(name.size());
    status = RegEnumValueW(key, index, name.data(), &name_length, nullptr, &type, data.data(), &size);
    if (status != ERROR_SUCCESS) continue;
    const std::string value_name = ToUtf8(std::wstring_view(name.data(), name_length));
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // size is in bytes, so dividing by sizeof(wchar_t) gives characters; the NULs the registry
      // stored at the end are then dropped.
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      settings.values[value_name] = ToUtf8(text);
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
      DWORD number = 0;
      std::memcpy(&number, data.data(), sizeof number);
      settings.values[value_name] = std::to_string(number);
    }
  }
  RegCloseKey(key);
  return settings;
}

void ProtectSettingsKey(HKEY key) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kSettingsKeyAccess, SDDL_REVISION_1, &descriptor, nullptr))
    throw std::runtime_error("cannot make the access list of " + SettingsLocation() + ": " +
                             SystemErrorText(GetLastError()));
  // Sets the DACL from kSettingsKeyAccess and marks it protected, so rights inherited from the
  // parent key no longer apply; the descriptor is freed before the status is checked, so it is
  // released on failure too.
  const LONG status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  if (status != ERROR_SUCCESS)
    throw std::runtime_error("cannot restrict " + SettingsLocation() + " to the administrators: " +
                             SystemErrorText(static_cast<DWORD>(status)));
}

std::string SettingsLocation() { return std::string("HKEY_LOCAL_MACHINE\\") + kSettingsRegistryKey; }

// %systemroot% expanded (1024 characters at most) and trimmed; unexpanded
// when that fails.
std::filesystem::path FallbackLogPath() {
  wchar_t expanded[1024];
  const DWORD length = ExpandEnvironmentStringsW(L"%systemroot%", expanded, 1024);
  // ExpandEnvironmentStringsW returns the size it needs including the terminator, so zero or more
  // than 1024 means failure, and the unexpanded text is kept.
  std::wstring folder = (length > 0 && length <= 1024) ? std::wstring(expanded) : std::wstring(L"%systemroot%");
  const auto first = folder.find_first_not_of(L" \t");
  const auto last = folder.find_last_not_of(L" \t");
  // A folder of blanks only becomes empty, leaving the log name "\TarskWSerrLog.txt" on its own.
  folder = first == std::wstring::npos ? std::wstring() : folder.substr(first, last - first + 1);
  return std::filesystem::path(folder + L"\\TarskWSerrLog.txt");
}

}  // namespace dedi::service

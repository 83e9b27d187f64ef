// SPDX-License-Identifier: Apache-2.0
// The sharing service's Windows platform files under Wine: password hashes
// (Argon2id through the reference code, PBKDF2 and random bytes through CNG),
// the settings key's access list, the settings from the registry key, the fallback log in
// %systemroot%, the log lines, and the configuration database over the
// SQLite compiled into the build.
#include <windows.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "checks.h"
#include "login/password_hash.h"
#include "login/pbkdf2_password.h"
#include "login/platform_crypto.h"
#include "pbkdf2_vectors.h"
#include "platform/config_db.h"
#include "platform/service_log.h"
#include "platform/service_settings.h"
#include "platform/settings_key_win32.h"
#include "platform/win32_text.h"

using namespace dedi::service;

namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::error_code error;
  std::string text(static_cast<std::size_t>(std::filesystem::file_size(file, error)), '\0');
  if (error) return {};
  std::ifstream(file, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

void PasswordHashesThroughArgon2AndCng() {
  for (const auto& c : testing::kPbkdf2Vectors) {
    const std::vector<std::uint8_t> salt(c.salt.begin(), c.salt.end());
    const auto key = Pbkdf2HmacSha256(c.password, salt, c.iterations, c.length);
    CHECK_EQ(testing::Hex(key.data(), key.size()), c.expected_hex);
  }
  // The PBKDF2 form of earlier services still verifies here.
  CHECK(VerifyPassword(testing::kPinnedPbkdf2Hash, "password"));
  CHECK(!VerifyPassword(testing::kPinnedPbkdf2Hash, "Password"));
  // New hashes are Argon2id in libsodium's form and at its cost, and a hash
  // that libsodium wrote on Linux verifies through the reference code.
  const std::string made = HashPassword("bob-Pass1");
  CHECK(std::regex_match(made, std::regex(R"(\$argon2id\$v=19\$m=65536,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})")));
  CHECK(VerifyPassword(made, "bob-Pass1"));
  CHECK(!VerifyPassword(made, "bob-Pass2"));
  CHECK(made != HashPassword("bob-Pass1"));  // salted
  CHECK(VerifyPassword(testing::kPinnedArgon2idHash, "password"));
  CHECK(!VerifyPassword(testing::kPinnedArgon2idHash, "passwort"));
  // Other Argon2 variants and broken forms are refused, not accepted.
  for (const char* other : {"$argon2d$v=19$m=65536,t=2,p=1$llD6F+ytb7yziuISjP9rKg$pzSQupDQ8j1KWVaCzc53FSw60R7kLu+sLyGYUHGN2o4",
                            "$argon2id$v=19$m=65536,t=2,p=1$llD6F+ytb7yziuISjP9rKg$",
                            "$argon2id$v=19$m=65536,t=2,p=1$llD6F+ytb7yziuISjP9rKg", "password", ""})
    CHECK(!VerifyPassword(other, "password"));
  const std::string generated = GeneratePassword();
  CHECK_EQ(generated.size(), std::size_t{20});
  CHECK(generated != GeneratePassword());
}

void DeleteSettingsKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, ToWide(kSettingsRegistryKey).c_str()); }

void SetSetting(const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  CHECK_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToWide(kSettingsRegistryKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                           nullptr, &key, nullptr),
           ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void SetNumber(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToWide(kSettingsRegistryKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                  &key, nullptr);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// The key of the real service is used: the harness runs this before the
// service is installed and leaves no key behind.
void SettingsFromTheRegistry(const std::filesystem::path& work) {
  DeleteSettingsKey();
  const std::filesystem::path fallback = FallbackLogPath();
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  CHECK_EQ(ToUtf8(fallback.wstring()), ToUtf8(std::wstring(windows) + L"\\TarskWSerrLog.txt"));
  std::filesystem::remove(fallback);

  CHECK(ReadServiceSettings().status == SettingsStatus::Missing);
  InstallFolder missing(ReadServiceSettings, fallback);
  CHECK_EQ(missing.ExtractServicePath(), std::string());
  CHECK_EQ(missing.ExtractServicePath(), std::string());
  const std::string fallback_log = ReadFile(fallback);
  CHECK(std::regex_match(fallback_log, std::regex("([^\t\r\n]+ [^\t\r\n]+\tDoing Registery key not exist\r\n){2}")));
  std::filesystem::remove(fallback);

  // A folder without its closing backslash gets one; numbers read as text.
  const std::filesystem::path install = work / L"install d\u00E9";
  std::filesystem::create_directories(install);
  SetSetting(L"Path", install.wstring());
  SetSetting(L"Listen", L"127.0.0.1");
  SetNumber(L"SessionTimeoutMs", 1500);
  const SettingsFile settings = ReadServiceSettings();
  CHECK(settings.status == SettingsStatus::Read);
  CHECK_EQ(settings.Value("Listen").value_or("-"), std::string("127.0.0.1"));
  const HostSettings host = HostSettings::From(settings);
  CHECK_EQ(host.session_timeout.count(), 1500LL);
  InstallFolder folder(ReadServiceSettings, fallback);
  const std::string path = folder.ExtractServicePath();
  CHECK_EQ(path, ToUtf8(install.wstring()) + "\\");

  // The log lines: CR LF, TAB-separated, the user's short date and long time.
  ServiceLog log(folder);
  log.LogDoing("Start stage 1");
  log.LogFailure("Stop", "it failed");
  const std::string main_log = ReadFile(install / L"errlog.txt");
  CHECK(std::regex_match(main_log, std::regex("[^\t\r\n]+ [^\t\r\n]+\tDoing Start stage 1\r\n"
                                              "[^\t\r\n]+ [^\t\r\n]+\tStop\tit failed\r\n")));
  CHECK(!std::filesystem::exists(fallback));
  DeleteSettingsKey();
}

// INSTALL leaves the key to SYSTEM and the Administrators: it may hold the
// PFX password.
void SettingsKeyForAdministratorsOnly() {
  HKEY key = nullptr;
  CHECK_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToWide(kSettingsRegistryKey).c_str(), 0, nullptr, 0,
                           WRITE_DAC | READ_CONTROL, nullptr, &key, nullptr),
           ERROR_SUCCESS);
  ProtectSettingsKey(key);
  std::vector<BYTE> descriptor(4096);
  DWORD size = static_cast<DWORD>(descriptor.size());
  CHECK_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  wchar_t* text = nullptr;
  CHECK(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text, nullptr));
  CHECK_EQ(ToUtf8(text ? text : L""), ToUtf8(kSettingsKeyAccess));
  LocalFree(text);
  DeleteSettingsKey();
}

// The database in a folder whose name is not ASCII: SQLite gets its UTF-8 name.
void DatabaseOnWindows(const std::filesystem::path& work) {
  const std::filesystem::path file = work / L"install d\u00E9" / kDatabaseFileName;
  ConfigDb::Create(file);
  ConfigDb db = ConfigDb::Open(file);
  CHECK_EQ(db.ReadConfig().TCPport, 8074);
  db.AddUser("Bob", "bob-Pass1", false);
  const auto rows = db.FindUsers("BOB");
  CHECK_EQ(rows.size(), std::size_t{1});
  if (!rows.empty()) CHECK(VerifyPassword(rows[0].PasswordHash, "bob-Pass1"));
  bool refused = false;
  try {
    ConfigDb::Create(file);
  } catch (const DatabaseError&) {
    refused = true;
  }
  CHECK(refused);
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path work =
      std::filesystem::path(temp) / (L"service_platform_test-" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(work);
  PasswordHashesThroughArgon2AndCng();
  SettingsFromTheRegistry(work);
  SettingsKeyForAdministratorsOnly();
  DatabaseOnWindows(work);
  std::filesystem::remove_all(work);
  return dedi::wintest::Finish("service_platform_test");
}

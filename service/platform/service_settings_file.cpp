// SPDX-License-Identifier: Apache-2.0
#include <cstdlib>

#include "platform/service_settings.h"

namespace dedi::service {
namespace {

// An unset or empty variable falls back to the default, e.g. "THLWEB_SETTINGS=" still reads
// /etc/dedi/THLwebService.conf.
std::filesystem::path FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return (value && *value) ? std::filesystem::path(value) : std::filesystem::path(fallback);
}

}  // namespace

std::filesystem::path SettingsFilePath() { return FromEnvironment("THLWEB_SETTINGS", kDefaultSettingsFile); }
std::filesystem::path FallbackLogPath() { return FromEnvironment("THLWEB_FALLBACK_LOG", kDefaultFallbackLog); }

// The path is read from the environment on each call, so ReadServiceSettings and SettingsLocation
// name the same file only while the variable stays unchanged.
SettingsFile ReadServiceSettings() { return SettingsFile::Read(SettingsFilePath()); }
std::string SettingsLocation() { return SettingsFilePath().string(); }

}  // namespace dedi::service

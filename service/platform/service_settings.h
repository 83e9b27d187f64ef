// SPDX-License-Identifier: Apache-2.0
// The service's settings: the install folder and, for the host, where to
// listen and the session time-out. Linux keeps them in a settings file,
// Windows as string values of the service's registry key ("Path", ...):
//
//   /etc/dedi/THLwebService.conf   (or the file named by THLWEB_SETTINGS)
//   Path=/var/lib/dedi/THLwebService/
//   Listen=0.0.0.0
//   SessionTimeoutMs=600000
//   (and the bounds of service_limits.h: MaxSessions=10000 ...)
//   MaxConnections=1024  (and the other limits of http_server_settings.h)
//   TLSCertificate=/etc/dedi/tls/cert.pem
//   TLSKey=/etc/dedi/tls/key.pem
//   (or TLSCertificatePfx=C:\Dedi\tls\site.pfx and TLSCertificatePfxPassword=...)
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "http/allowed_hosts.h"
#include "http/http_server_settings.h"
#include "login/service_limits.h"

namespace dedi::service {

inline constexpr const char* kDefaultSettingsFile = "/etc/dedi/THLwebService.conf";
inline constexpr const char* kDefaultFallbackLog = "/var/log/TarskWSerrLog.txt";
// On Windows the settings are the values of this key under HKEY_LOCAL_MACHINE.
inline constexpr const char* kSettingsRegistryKey = "Software\\Tarsk Melgor Corp.\\TarskHIDlock Sharing Server";

std::filesystem::path SettingsFilePath();  // THLWEB_SETTINGS or the default (Linux)

enum class SettingsStatus { Read, Missing, Unreadable };

struct SettingsFile {
  SettingsStatus status = SettingsStatus::Missing;
  std::map<std::string, std::string> values;  // name=value lines; '#' starts a comment line

  static SettingsFile Read(const std::filesystem::path& file);
  std::optional<std::string> Value(const std::string& name) const;
};

// The platform's side, one file each: the settings file on Linux, the
// registry key on Windows.
SettingsFile ReadServiceSettings();
std::string SettingsLocation();           // where they are, for messages
std::filesystem::path FallbackLogPath();  // Linux: THLWEB_FALLBACK_LOG or the default; Windows: in %systemroot%

// How the host listens; read once at start. The defaults are those of the
// service as delivered: all local addresses, ten minutes of idle time.
struct HostSettings {
  std::string listen_address = "0.0.0.0";
  AllowedHosts allowed_hosts = AllowedHosts::FromSetting(std::nullopt);
  std::chrono::milliseconds session_timeout{600000};
  HttpServerSettings http;
  DispatcherLimits limits;

  static HostSettings From(const SettingsFile& file);
};

}  // namespace dedi::service

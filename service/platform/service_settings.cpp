// SPDX-License-Identifier: Apache-2.0
#include "platform/service_settings.h"

#include <fstream>
#include <stdexcept>

namespace dedi::service {
namespace {

// Strips blanks, tabs and the CR left by CR LF line ends from both sides; a line of blanks only
// gives empty.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A positive whole number of the settings file, or `fallback` when absent.
long long PositiveSetting(const SettingsFile& file, const std::string& name, long long fallback) {
  const auto text = file.Value(name);
  if (!text) return fallback;
  try {
    std::size_t used = 0;
    const long long value = std::stoll(*text, &used);
    // stoll skips leading blanks and stops at the first non-digit, so comparing `used` rejects
    // trailing text such as "10ms"; zero and negative numbers are refused too.
    if (value <= 0 || used != text->size()) throw std::invalid_argument("not positive");
    return value;
  } catch (const std::logic_error&) {
    throw std::runtime_error(name + " in the settings file is not a positive number: " + *text);
  }
}

std::size_t CountSetting(const SettingsFile& file, const std::string& name, std::size_t fallback) {
  // A parsed value is always positive, so the cast to size_t keeps it; the fallback only passes
  // through long long on its way back.
  return static_cast<std::size_t>(PositiveSetting(file, name, static_cast<long long>(fallback)));
}

std::chrono::milliseconds MsSetting(const SettingsFile& file, const std::string& name,
                                    std::chrono::milliseconds fallback) {
  // The setting is a whole number of milliseconds, e.g. SessionMaxLifetimeMs=600000 gives ten
  // minutes.
  return std::chrono::milliseconds(PositiveSetting(file, name, fallback.count()));
}

// Starts from the defaults of DispatcherLimits and overrides only the names present; a present
// value that is not a positive number throws, so start fails instead of running with a zero limit.
DispatcherLimits LimitsFrom(const SettingsFile& file) {
  DispatcherLimits limits;
  SessionLimits& s = limits.sessions;
  s.max_sessions = CountSetting(file, "MaxSessions", s.max_sessions);
  s.session_log_lines = CountSetting(file, "SessionLogLines", s.session_log_lines);
  s.max_lifetime = MsSetting(file, "SessionMaxLifetimeMs", s.max_lifetime);
  LoginLimits& l = limits.logins;
  l.failures_allowed = static_cast<int>(CountSetting(file, "LoginFailuresAllowed", static_cast<std::size_t>(l.failures_allowed)));
  l.failure_window = MsSetting(file, "LoginFailureWindowMs", l.failure_window);
  l.lockout = MsSetting(file, "LoginLockoutMs", l.lockout);
  l.tracked_addresses = CountSetting(file, "LoginTrackedAddresses", l.tracked_addresses);
  l.concurrent_hashes = CountSetting(file, "MaxConcurrentPasswordHashes", l.concurrent_hashes);
  l.hash_wait = MsSetting(file, "PasswordHashWaitMs", l.hash_wait);
  l.waiting_logins = CountSetting(file, "MaxWaitingLogins", l.waiting_logins);
  return limits;
}

HttpServerSettings HttpFrom(const SettingsFile& file) {
  HttpServerSettings http;
  http.max_head_bytes = CountSetting(file, "MaxHeadBytes", http.max_head_bytes);
  http.max_body_bytes = CountSetting(file, "MaxBodyBytes", http.max_body_bytes);
  http.request_timeout = MsSetting(file, "RequestTimeoutMs", http.request_timeout);
  http.keep_alive_idle = MsSetting(file, "KeepAliveIdleMs", http.keep_alive_idle);
  http.max_connections = CountSetting(file, "MaxConnections", http.max_connections);
  http.max_connections_per_address =
      CountSetting(file, "MaxConnectionsPerAddress", http.max_connections_per_address);
  // io_threads is touched only when IoThreads is present, so its default stays otherwise; the
  // fallback 1 passed here is never used.
  if (file.Value("IoThreads")) http.io_threads = static_cast<unsigned>(CountSetting(file, "IoThreads", 1));
  http.handler_threads = static_cast<unsigned>(CountSetting(file, "HandlerThreads", http.handler_threads));
  http.tls_certificate = file.Value("TLSCertificate").value_or("");
  http.tls_key = file.Value("TLSKey").value_or("");
  http.tls_pfx = file.Value("TLSCertificatePfx").value_or("");
  http.tls_pfx_password = file.Value("TLSCertificatePfxPassword").value_or("");
  // The TLS sources exclude each other: a PEM pair needs both names, and a PFX excludes the pair;
  // e.g. TLSKey alone throws here.
  if (http.tls_certificate.empty() != http.tls_key.empty())
    throw std::runtime_error("the settings name only one of TLSCertificate and TLSKey; TLS needs both");
  if (!http.tls_pfx.empty() && !http.tls_certificate.empty())
    throw std::runtime_error("the settings name both TLSCertificatePfx and TLSCertificate/TLSKey; keep one of them");
  // Tests whether the name is present, not whether it is empty: a bare
  // "TLSCertificatePfxPassword=" line without a PFX still throws.
  if (http.tls_pfx.empty() && file.Value("TLSCertificatePfxPassword"))
    throw std::runtime_error("the settings name TLSCertificatePfxPassword without TLSCertificatePfx");
  return http;
}

}  // namespace

// A missing file is no error: the status stays Missing with no values, and every setting then
// takes its fallback.
SettingsFile SettingsFile::Read(const std::filesystem::path& file) {
  SettingsFile settings;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return settings;
  std::ifstream in(file);
  // A path that exists but cannot be opened, or is a folder, counts as Unreadable; exists with an
  // error_code does not throw, and a failed check counts as not existing.
  if (!in || std::filesystem::is_directory(file, ec)) {
    settings.status = SettingsStatus::Unreadable;
    return settings;
  }
  settings.status = SettingsStatus::Read;
  std::string line;
  // Lines without '=' are skipped silently, and a repeated name keeps its last value; only the
  // first '=' splits, so "TLSCertificatePfxPassword=a=b" gives "a=b".
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    settings.values[Trim(trimmed.substr(0, equals))] = Trim(trimmed.substr(equals + 1));
  }
  return settings;
}

std::optional<std::string> SettingsFile::Value(const std::string& name) const {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

HostSettings HostSettings::From(const SettingsFile& file) {
  HostSettings host;
  if (auto listen = file.Value("Listen"); listen && !listen->empty()) host.listen_address = *listen;
  host.allowed_hosts = AllowedHosts::FromSetting(file.Value("AllowedHosts"));
  host.session_timeout = MsSetting(file, "SessionTimeoutMs", host.session_timeout);
  // Any error while parsing the limits or the HTTP settings throws out of From, so no partial
  // HostSettings is returned.
  host.limits = LimitsFrom(file);
  host.http = HttpFrom(file);
  return host;
}

}  // namespace dedi::service

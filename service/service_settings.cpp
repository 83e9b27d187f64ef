/*
 * Reads the service's name=value settings file and turns it into typed settings. The file and
 * fallback log paths come from environment variables when they are set and non-empty. Read keeps
 * its values in a map that Value looks up. HostSettings::From and HttpFrom override the defaults
 * only for the names present. A value that is present but not valid throws std::runtime_error with
 * the name and text.
 */
#include "service_settings.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace dedi::service {
namespace {

// A variable set to the empty string counts as unset and gives the fallback.
std::filesystem::path FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return (value && *value) ? std::filesystem::path(value) : std::filesystem::path(fallback);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A whole number from `minimum` up into `field`; a missing setting keeps it.
template <typename Number>
void ReadWholeNumber(const SettingsFile& file, const std::string& name, long long minimum, Number& field) {
  // An absent name leaves the field at its default.
  const auto text = file.Value(name);
  if (!text) return;
  try {
    std::size_t used = 0;
    const long long value = std::stoll(*text, &used);
    // Demanding that stoll used every character rejects text like "12abc". Values below the
    // minimum land in the same catch; for example, MaxHeadBytes=100 fails against 256.
    if (used != text->size() || value < minimum) throw std::invalid_argument("out of range");
    field = static_cast<Number>(value);
  } catch (const std::logic_error&) {
    throw std::runtime_error(name + " in the settings file is not a whole number of at least " +
                             std::to_string(minimum) + ": " + *text);
  }
}

void ReadMilliseconds(const SettingsFile& file, const std::string& name, std::chrono::milliseconds& field) {
  // Seeded with the current count so that a missing setting keeps the default duration.
  auto count = field.count();
  ReadWholeNumber(file, name, 1, count);
  field = std::chrono::milliseconds(count);
}

HttpServerSettings HttpFrom(const SettingsFile& file) {
  HttpServerSettings http;
  ReadWholeNumber(file, "MaxHeadBytes", 256, http.max_head_bytes);
  ReadWholeNumber(file, "MaxBodyBytes", 0, http.max_body_bytes);
  ReadMilliseconds(file, "RequestTimeoutMs", http.request_timeout);
  ReadMilliseconds(file, "KeepAliveIdleMs", http.keep_alive_idle);
  ReadWholeNumber(file, "MaxConnections", 1, http.max_connections);
  ReadWholeNumber(file, "IoThreads", 0, http.io_threads);
  ReadWholeNumber(file, "HandlerThreads", 1, http.handler_threads);
  http.tls_certificate = file.Value("TLSCertificate").value_or("");
  http.tls_key = file.Value("TLSKey").value_or("");
  // Only one of the two set is an error; both empty means no TLS.
  if (http.tls_certificate.empty() != http.tls_key.empty())
    throw std::runtime_error("the settings file names only one of TLSCertificate and TLSKey; TLS needs both");
  return http;
}

}  // namespace

std::filesystem::path SettingsFilePath() { return FromEnvironment("THLWEB_SETTINGS", kDefaultSettingsFile); }
std::filesystem::path FallbackLogPath() { return FromEnvironment("THLWEB_FALLBACK_LOG", kDefaultFallbackLog); }

SettingsFile SettingsFile::Read(const std::filesystem::path& file) {
  SettingsFile settings;
  std::error_code ec;
  // A missing file gives the default status and no values; the logging code treats that as
  // Missing.
  if (!std::filesystem::exists(file, ec)) return settings;
  std::ifstream in(file);
  // A directory counts as unreadable even if the stream opened on it.
  if (!in || std::filesystem::is_directory(file, ec)) {
    settings.status = SettingsStatus::Unreadable;
    return settings;
  }
  settings.status = SettingsStatus::Read;
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    // Only the first '=' splits, so "Path = /a=b" gives key "Path" and value "/a=b". A later line
    // with the same key overwrites an earlier one.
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
  // An empty Listen value keeps the default address.
  if (auto listen = file.Value("Listen"); listen && !listen->empty()) host.listen_address = *listen;
  if (auto timeout = file.Value("SessionTimeoutMs")) {
    try {
      // Unlike ReadWholeNumber, trailing characters are not checked here, so "500ms" reads as 500.
      const long long ms = std::stoll(*timeout);
      if (ms <= 0) throw std::invalid_argument("not positive");
      host.session_timeout = std::chrono::milliseconds(ms);
    } catch (const std::logic_error&) {
      throw std::runtime_error("SessionTimeoutMs in the settings file is not a positive number: " + *timeout);
    }
  }
  host.http = HttpFrom(file);
  return host;
}

}  // namespace dedi::service

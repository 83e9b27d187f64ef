#include "service_settings.h"

#include <fstream>
#include <stdexcept>

namespace dedi::service {
namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

SettingsFile SettingsFile::Read(const std::filesystem::path& file) {
  SettingsFile settings;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return settings;
  std::ifstream in(file);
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
  if (auto timeout = file.Value("SessionTimeoutMs")) {
    try {
      const long long ms = std::stoll(*timeout);
      if (ms <= 0) throw std::invalid_argument("not positive");
      host.session_timeout = std::chrono::milliseconds(ms);
    } catch (const std::logic_error&) {
      throw std::runtime_error("SessionTimeoutMs in the settings file is not a positive number: " + *timeout);
    }
  }
  return host;
}

}  // namespace dedi::service

// SPDX-License-Identifier: Apache-2.0
#include "platform/service_log.h"

#include <fstream>
#include <stdexcept>

#include "platform/utf8_path.h"

namespace dedi::service {
namespace {

// Windows' text files end their lines with CR LF.
#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

}  // namespace

// Opens, appends and closes for each line, so every entry is in the file when this returns; binary
// mode keeps kLineEnd as written, and the stream is checked after close because buffered output
// may fail only when flushed.
void AppendLogLine(const std::filesystem::path& file, std::string_view fields) {
  std::ofstream out(file, std::ios::app | std::ios::binary);
  if (!out) throw std::runtime_error("cannot open the log file " + Utf8Text(file));
  out << LocalDateTime() << '\t' << fields << kLineEnd;
  out.close();
  if (!out) throw std::runtime_error("cannot write the log file " + Utf8Text(file));
}

// Only a non-empty folder is cached: on missing or unreadable settings it notes this in the
// fallback log and returns empty, so the next call reads the settings again.
std::string InstallFolder::ExtractServicePath() {
  if (!ServicePath.empty()) return ServicePath;
  const SettingsFile settings = read_settings_();
  if (settings.status == SettingsStatus::Missing) {
    AppendLogLine(fallback_log_, "Doing Registery key not exist");
    return {};
  }
  if (settings.status == SettingsStatus::Unreadable) {
    AppendLogLine(fallback_log_, "Doing Could not open registery key");
    return {};
  }
  std::string path = settings.Value("Path").value_or("");
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  // The trailing separator lets file names be appended directly, e.g. "/var/lib/x" becomes
  // "/var/lib/x/"; an empty Path stays empty, so names then resolve against the current folder.
  if (!path.empty() && path.back() != '/' && path.back() != separator) path += separator;
  ServicePath = path;
  return ServicePath;
}

std::filesystem::path InstallFolder::File(std::string_view name) {
  return PathFromUtf8(ExtractServicePath() + std::string(name));
}

std::filesystem::path ServiceLog::MainLog() { return folder_.File(kErrorLogFileName); }

void ServiceLog::LogDoing(std::string_view stateName, bool ExtractAppFolder) {
  // When ExtractAppFolder is false, the line goes to the fallback log without reading the settings
  // at all.
  const std::filesystem::path file = ExtractAppFolder ? MainLog() : folder_.FallbackLog();
  AppendLogLine(file, "Doing " + std::string(stateName));
}

void ServiceLog::LogFailure(std::string_view handler, std::string_view message) {
  AppendLogLine(MainLog(), std::string(handler) + "\t" + std::string(message));
}

}  // namespace dedi::service

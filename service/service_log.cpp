/*
 * Appends tab-separated lines, each starting with the local date and time, to log files.
 * InstallFolder reads the service folder from the settings file and keeps it in ServicePath. A
 * missing or unreadable settings file is reported to the fallback log and gives an empty path.
 * ServiceLog writes its lines to the error log in that folder, or to the fallback log when asked.
 */
#include "service_log.h"

#include <ctime>
#include <fstream>
#include <stdexcept>

#include "service_settings.h"

namespace dedi::service {
namespace {

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // The format yields 19 characters, well inside the 64-byte buffer; strftime returns 0 if it did
  // not fit, which would give an empty string.
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace

void AppendLogLine(const std::filesystem::path& file, std::string_view fields) {
  std::ofstream out(file, std::ios::app | std::ios::binary);
  if (!out) throw std::runtime_error("cannot open the log file " + file.string());
  out << LocalDateTime() << '\t' << fields << '\n';
  out.close();
  // Checked after close so that a failed final flush is reported too.
  if (!out) throw std::runtime_error("cannot write the log file " + file.string());
}

std::string InstallFolder::ExtractServicePath() {
  // Only a non-empty path is cached, so while the settings file is missing every call reads it
  // again and logs once more.
  if (!ServicePath.empty()) return ServicePath;
  const SettingsFile settings = SettingsFile::Read(settings_file_);
  if (settings.status == SettingsStatus::Missing) {
    AppendLogLine(fallback_log_, "Doing Registery key not exist");
    return {};
  }
  if (settings.status == SettingsStatus::Unreadable) {
    AppendLogLine(fallback_log_, "Doing Could not open registery key");
    return {};
  }
  std::string path = settings.Value("Path").value_or("");
  // The trailing slash lets a file name be appended directly, as MainLog does.
  if (!path.empty() && path.back() != '/') path += '/';
  ServicePath = path;
  return ServicePath;
}

// With an empty ServicePath this is just the bare file name, relative to the current directory.
std::filesystem::path ServiceLog::MainLog() { return folder_.ExtractServicePath() + kErrorLogFileName; }

void ServiceLog::LogDoing(std::string_view stateName, bool ExtractAppFolder) {
  const std::filesystem::path file = ExtractAppFolder ? MainLog() : folder_.FallbackLog();
  AppendLogLine(file, "Doing " + std::string(stateName));
}

void ServiceLog::LogFailure(std::string_view handler, std::string_view message) {
  AppendLogLine(MainLog(), std::string(handler) + "\t" + std::string(message));
}

}  // namespace dedi::service

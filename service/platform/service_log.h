// SPDX-License-Identifier: Apache-2.0
// The service's log: errlog.txt in the install folder, and the fallback log
// for what happens before the install folder is known. One TAB-separated line
// per entry, local date and time first.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/service_settings.h"

namespace dedi::service {

inline constexpr const char* kErrorLogFileName = "errlog.txt";

// Appends one line; throws std::runtime_error when it cannot be written.
void AppendLogLine(const std::filesystem::path& file, std::string_view fields);

// The platform's "system short date, blank, long time" of the present moment.
std::string LocalDateTime();

// The install folder from the settings, looked up until found once.
class InstallFolder {
 public:
  using SettingsReader = std::function<SettingsFile()>;

  InstallFolder(SettingsReader read_settings, std::filesystem::path fallback_log)
      : read_settings_(std::move(read_settings)), fallback_log_(std::move(fallback_log)) {}
  // From a settings file.
  InstallFolder(const std::filesystem::path& settings_file, std::filesystem::path fallback_log)
      : InstallFolder([settings_file] { return SettingsFile::Read(settings_file); }, std::move(fallback_log)) {}

  // The folder with a trailing separator, or empty when the settings do not
  // name one (files are then taken from the current folder).
  std::string ExtractServicePath();
  // A file of the install folder (of the current folder while none is known).
  std::filesystem::path File(std::string_view name);
  const std::filesystem::path& FallbackLog() const { return fallback_log_; }

 private:
  SettingsReader read_settings_;
  std::filesystem::path fallback_log_;
  std::string ServicePath;
};

class ServiceLog {
 public:
  explicit ServiceLog(InstallFolder& folder) : folder_(folder) {}

  // "Doing " + state; to errlog.txt when ExtractAppFolder, else to the fallback log.
  void LogDoing(std::string_view stateName, bool ExtractAppFolder = true);
  // A service handler ("Start", "Stop", "Shutdown") failed with `message`.
  void LogFailure(std::string_view handler, std::string_view message);

  std::filesystem::path MainLog();

 private:
  InstallFolder& folder_;
};

}  // namespace dedi::service

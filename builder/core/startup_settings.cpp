// SPDX-License-Identifier: Apache-2.0
#include "keywright/startup_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include "keywright/password_code_page.h"

namespace keywright {

namespace {

const QString kLanguageKey = QStringLiteral("Language");
const QString kPresetVidKey = QStringLiteral("PresetVID");
const QString kPasswordCodePageKey = QStringLiteral("PasswordCodePage");

bool IsVendorCode(const QString& text) {
  static const QRegularExpression four_numbers(QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)"));
  const auto match = four_numbers.match(text);
  if (!match.hasMatch()) return false;
  for (int i = 1; i <= 4; ++i)
    if (match.captured(i).toInt() > 255) return false;
  return true;
}

}  // namespace

std::string StartupSettings::PasswordCodePageName() const {
  // With no code page set, the default for the chosen language is used.
  return password_code_page.empty() ? PasswordCodePage::DefaultFor(farsi) : password_code_page;
}

// The file lives under the system's generic writable config location.
QString DefaultSettingsFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("keywright/keywright.conf"));
}

// Surrounding spaces and case are ignored. "fa" means Farsi (true), "en" means English (false),
// and anything else gives nullopt.
std::optional<bool> ParseLanguage(const QString& text) {
  const QString lower = text.trimmed().toLower();
  if (lower == QStringLiteral("fa")) return true;
  if (lower == QStringLiteral("en")) return false;
  return std::nullopt;
}

// A missing file is not an error; the defaults stay. Each key present in the file is checked, and
// the first bad one sets error and returns nullopt. The command-line language is applied last and
// overrides the file.
std::optional<StartupSettings> LoadStartupSettings(const QString& settings_file, const QString& language_option,
                                                   QString& error) {
  StartupSettings settings;
  if (QFileInfo::exists(settings_file)) {
    QSettings file(settings_file, QSettings::IniFormat);
    // An unreadable or malformed file stops loading instead of silently falling back to defaults.
    if (file.status() != QSettings::NoError) {
      error = QStringLiteral("cannot read the settings file %1").arg(settings_file);
      return std::nullopt;
    }
    if (file.contains(kLanguageKey)) {
      const auto farsi = ParseLanguage(file.value(kLanguageKey).toString());
      if (!farsi) {
        error = QStringLiteral("%1: Language must be fa or en").arg(settings_file);
        return std::nullopt;
      }
      settings.farsi = *farsi;
    }
    if (file.contains(kPresetVidKey)) {
      const QString vid = file.value(kPresetVidKey).toString().trimmed();
      if (!IsVendorCode(vid)) {
        error = QStringLiteral("%1: PresetVID must be four numbers 0..255 joined by dots").arg(settings_file);
        return std::nullopt;
      }
      settings.preset_vid = vid.toStdU16String();
    }
    if (file.contains(kPasswordCodePageKey)) {
      const std::string code_page = file.value(kPasswordCodePageKey).toString().trimmed().toStdString();
      if (!PasswordCodePage::Known(code_page)) {
        error = QStringLiteral("%1: PasswordCodePage names no code page this system knows").arg(settings_file);
        return std::nullopt;
      }
      settings.password_code_page = code_page;
    }
  }
  // An empty option means none was given.
  if (!language_option.isEmpty()) {
    const auto farsi = ParseLanguage(language_option);
    if (!farsi) {
      error = QStringLiteral("--lang must be fa or en");
      return std::nullopt;
    }
    settings.farsi = *farsi;
  }
  return settings;
}

}  // namespace keywright

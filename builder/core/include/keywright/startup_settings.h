// SPDX-License-Identifier: Apache-2.0
// The wizard's start-up settings: its language (Farsi unless told
// otherwise), fixed for the whole run, and the preset vendor code that a
// click on the vendor code label puts into its box. They come from a
// settings file; the command line's language wins over the file's.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace keywright {

struct StartupSettings {
  bool farsi = true;
  std::u16string preset_vid = u"10.20.30.40";
  // Code page of the passwords sent to keys; empty: the language's own.
  std::string password_code_page;

  std::string PasswordCodePageName() const;
};

// $XDG_CONFIG_HOME/keywright/keywright.conf (or the platform's equivalent).
QString DefaultSettingsFile();

// "fa" or "en", in any case; nullopt for anything else.
std::optional<bool> ParseLanguage(const QString& text);

// A missing file gives the defaults. An empty `language_option` leaves the
// file's choice. Nullopt, with `error` saying what is wrong, for a value
// that is not understood.
std::optional<StartupSettings> LoadStartupSettings(const QString& settings_file, const QString& language_option,
                                                   QString& error);

}  // namespace keywright

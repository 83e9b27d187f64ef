// SPDX-License-Identifier: Apache-2.0
// The start-up settings (language, preset vendor code, code page of the
// passwords) and the help pages: every frame's page exists in both
// languages, says which language and direction it is in, and writes its
// letters as the window does.
#include <gtest/gtest.h>

#include <ostream>

#include <QFile>
#include <QRegularExpression>

#include "config_files.h"
#include "keywright/frame_texts.h"
#include "keywright/startup_settings.h"

namespace keywright {
namespace {

struct SettingsCase {
  const char* name;
  const char* file;    // nullptr: no settings file
  const char* option;  // --lang
  bool ok;
  bool farsi;
  const char16_t* preset_vid;
  const char* code_page = nullptr;  // of the passwords; nullptr: not checked
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class StartupSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

// The file path is passed even when no file was written. A missing file is not an error, as the
// FarsiByDefault row shows.
TEST_P(StartupSettingsTest, FileThenCommandLine) {
  const SettingsCase& c = GetParam();
  testing::TempFolder folder;
  if (c.file) {
    ASSERT_TRUE(folder.Write("keywright.conf", c.file));
  }
  QString error;
  const auto settings =
      LoadStartupSettings(folder.Path("keywright.conf"), QString::fromLatin1(c.option), error);
  ASSERT_EQ(settings.has_value(), c.ok) << error.toStdString();
  if (!c.ok) {
    EXPECT_FALSE(error.isEmpty());
    return;
  }
  EXPECT_EQ(settings->farsi, c.farsi);
  EXPECT_EQ(settings->preset_vid, c.preset_vid);
  // code_page defaults to nullptr in the struct, so rows that do not give one skip this check.
  if (c.code_page) {
    EXPECT_EQ(settings->PasswordCodePageName(), c.code_page);
  }
}

// With no PresetVID in the file, the preset is 10.20.30.40. "FA" is accepted in uppercase. A group
// of 256, an unknown language and an unknown code page are each refused. The farsi and preset_vid
// fields of refused rows are never read, because the test returns before checking them.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupSettingsTest,
    ::testing::Values(SettingsCase{"FarsiByDefault", nullptr, "", true, true, u"10.20.30.40"},
                      SettingsCase{"FileChoosesEnglish", "Language=en\nPresetVID=1.2.3.4\n", "", true, false, u"1.2.3.4"},
                      SettingsCase{"CommandLineWins", "Language=en\n", "FA", true, true, u"10.20.30.40"},
                      SettingsCase{"UnknownLanguageOption", nullptr, "de", false, true, u""},
                      SettingsCase{"UnknownLanguageInFile", "Language=farsi\n", "", false, true, u""},
                      SettingsCase{"PresetVidOutOfRange", "PresetVID=1.2.3.256\n", "", false, true, u""},
                      SettingsCase{"FarsiPasswordsInWindows1256", nullptr, "", true, true, u"10.20.30.40", "windows-1256"},
                      SettingsCase{"EnglishPasswordsInWindows1252", nullptr, "en", true, false, u"10.20.30.40",
                                   "windows-1252"},
                      SettingsCase{"CodePageFromTheFile", "PasswordCodePage=ISO-8859-6\n", "", true, true,
                                   u"10.20.30.40", "ISO-8859-6"},
                      SettingsCase{"UnknownCodePage", "PasswordCodePage=klingon-1\n", "", false, true, u""}),
    [](const auto& row) { return std::string(row.param.name); });

// The loop casts every int from 0 up to this value to FrameType.
constexpr FrameType kLastFrame = FrameType::WL_EATChart;

TEST(HelpPagesTest, EveryFrameHasItsPagesInBothLanguages) {
  for (int f = 0; f <= static_cast<int>(kLastFrame); ++f) {
    const auto frame = static_cast<FrameType>(f);
    const auto name = HelpPageName(frame);
    // The chart frame has no page name of its own.
    if (frame == FrameType::WL_EATChart) {
      EXPECT_FALSE(name) << "the chart keeps the page of the permission frame";
      continue;
    }
    ASSERT_TRUE(name) << f;
    for (const bool farsi : {true, false}) {
      const QString path = *HelpPagePath(QStringLiteral(KEYWRIGHT_HELP_FOLDER), frame, farsi);
      QFile page(path);
      ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << path.toStdString();
      const QString html = QString::fromUtf8(page.readAll());
      const QString lang = farsi ? QStringLiteral("fa") : QStringLiteral("en");
      const QString dir = farsi ? QStringLiteral("rtl") : QStringLiteral("ltr");
      // The pattern requires lang to come before dir inside the <html> tag.
      EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<html[^>]*lang=\"%1\"[^>]*dir=\"%2\"").arg(lang, dir))))
          << path.toStdString();
      EXPECT_TRUE(html.contains(QStringLiteral("<h1>"))) << path.toStdString();
      // The window writes yeh and kaf with the Arabic letters (U+064A, U+0643);
      // its help pages write them so too, not with the Persian ones.
      EXPECT_FALSE(html.contains(QChar(0x06CC)) || html.contains(QChar(0x06A9))) << path.toStdString();
    }
  }
  // The folder and page name are joined with '/', even when the folder name looks like a file.
  // WL_MainKey in Farsi gives MainAESFa.htm.
  EXPECT_EQ(HelpPagePath(QStringLiteral("/opt/kw/help.html"), FrameType::WL_MainKey, true),
            QStringLiteral("/opt/kw/help.html/MainAESFa.htm"));
}

}  // namespace
}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
#include "keywright/frame_texts.h"

#include <QDir>

#include <array>
#include <string>

namespace keywright {

namespace {

using enum FrameType;

struct TitleRow {
  FrameType frame;
  TextPair title;
};

// Lookups scan the table, and the first matching row wins. WL_Start, the three finish frames and
// WL_EATChart have no row, so they get no title.
const std::array<TitleRow, 15> kTitles = {{
    {WL_Home, {u"انتخاب نوع روال", u"Wizard Procedure Selection"}},
    {WL_VIDPWD, {u"كد ويژه مشتري و گذرواژه ی فعلي مديريت", u"VID (Vendor ID) and Current Admin PWD"}},
    {WL_AdminPWD, {u"گذرواژه مديريت قفل", u"Dedi Administrator Password"}},
    {WL_DevPWD, {u"گذرواژه برنامهنویسي با قفل", u"Dedi Developer Password"}},
    {WL_ProductID, {u"كد محصول (PID)", u"Product Identity (PID)"}},
    {WL_MainKey, {u"كليد 128 بيتي براي رمزنگاري AES اصلي", u"Main AES Encryption Key in 128 bits"}},
    {WL_Data, {u"داده پيشفرض براي قسمت داده قفل", u"Default Datas for Dedi Data Section"}},
    {WL_EAT, {u"تنظيم نحوه دسترسي به بخش داده قفل", u"Access Level Options For Dedi Data Section"}},
    {WL_FileSuper,
     {u"گذرواژه ی فايل تنظيمات براي سرپرست (مدير) تنظيمات قفل",
      u"Password for Supervisor of configuration template file (Admin of TLC)"}},
    {WL_FileOperator,
     {u"گذرواژه فايل تنظيمات براي اپراتور برنامه ريزي قفل",
      u"Password for configuration operator of TarskLocks (User of TLC)"}},
    {WL_FilePWD, {u"گذرواژه براي دسترسي به فايل تنظيمات", u"Setting File Access Password"}},
    {WL_LoadFile, {u"بازكردن فايل تنظيمات قفل به فرمت TLC", u"Dedi Config File (TLC) Loading"}},
    {WL_SaveFile, {u"ذخيره فايل تنظيمات براي استفاده هاي بعدي", u"Save Config File for Next Use"}},
    {WL_FileModify, {u"نحوه ذخيره فايل تنظيمات تغيير يافته", u"Modified Setting File Saving Options"}},
    {WL_Write, {u"نوشتن تمام تنظيمات در قفل", u"Write all setting to Dedi"}},
}};

struct PasswordRow {
  FrameType frame;
  PasswordPageLabels labels;
};

// Only the four password entry frames have labels, one for the field and one for its confirmation.
const std::array<PasswordRow, 4> kPasswordLabels = {{
    {WL_AdminPWD, {{u"گذرواژه مديريت", u"Administrator Password"}, {u"تكرار گذر مديريت", u"Confirm Admin Password"}}},
    {WL_DevPWD, {{u"گذرواژه برنامهنویس", u"Developer Password"}, {u"تكرار گذر برنامهنویس", u"Confirm Dev. Password"}}},
    {WL_FileSuper,
     {{u"گذرواژه سرپرست فايل", u"Supervisor Password for TLC"},
      {u"تكرار گذر سرپرست فايل", u"Confirm Supervisor Password"}}},
    {WL_FileOperator,
     {{u"گذرواژه اپراتور برنامه ريزي", u"Configuartion Operator PWD"},
      {u"تكرار گذرواژه اپراتور", u"Confirm Operator Password"}}},
}};

struct HelpRow {
  FrameType frame;
  const char* page;
};

// Every frame except WL_EATChart has a page. The names are bare stems, and HelpPagePath adds the
// language suffix.
const std::array<HelpRow, 19> kHelpPages = {{
    {WL_Start, "Index"},          {WL_Home, "Home"},           {WL_VIDPWD, "VIDPWD"},
    {WL_AdminPWD, "AdminPWD"},    {WL_DevPWD, "DevPWD"},       {WL_ProductID, "ProductID"},
    {WL_MainKey, "MainAES"},      {WL_Data, "Data"},           {WL_FileSuper, "Supervisor"},
    {WL_EAT, "EAT"},              {WL_FileOperator, "Operator"}, {WL_FilePWD, "FilePWD"},
    {WL_LoadFile, "OpenFile"},    {WL_SaveFile, "SaveFile"},   {WL_Write, "Write"},
    {WL_TLCcreateFINE, "TLCcreate"}, {WL_TLCmodifyFINE, "TLCmodify"}, {WL_ManualFINE, "Manual"},
    {WL_FileModify, "FileModify"},
}};

std::u16string Number(unsigned value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

}  // namespace

const TextPair kModeSelectionActivity = {u"انتخاب نوع روال استفاده از برنامه", u"Wizard type selection"};

std::optional<TextPair> FrameTitle(FrameType frame) {
  for (const auto& row : kTitles)
    if (row.frame == frame) return row.title;
  return std::nullopt;
}

std::optional<PasswordPageLabels> PasswordLabelsFor(FrameType frame) {
  for (const auto& row : kPasswordLabels)
    if (row.frame == frame) return row.labels;
  return std::nullopt;
}

// Level 2 of 5 gives "Level 2 of 5" and its Persian counterpart.
TextPair LevelText(unsigned level, unsigned count) {
  return {u"مرحله " + Number(level) + u" از " + Number(count), u"Level " + Number(level) + u" of " + Number(count)};
}

std::optional<QString> HelpPageName(FrameType frame) {
  for (const auto& row : kHelpPages)
    if (row.frame == frame) return QString::fromLatin1(row.page);
  return std::nullopt;
}

std::optional<QString> HelpPagePath(const QString& help_folder, FrameType frame, bool farsi) {
  const auto name = HelpPageName(frame);
  if (!name) return std::nullopt;
  // For example, WL_Data gives help_folder/DataFa.htm in Farsi and DataEn.htm otherwise. A frame
  // without a page yields nullopt.
  return QDir(help_folder).filePath(*name + (farsi ? QStringLiteral("Fa.htm") : QStringLiteral("En.htm")));
}

}  // namespace keywright

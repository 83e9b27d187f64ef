// SPDX-License-Identifier: Apache-2.0
#include "keywright/manual_commands.h"

#include "dedi/admin_commands.h"
#include "keywright/dotted_text.h"

namespace keywright {

namespace {

// Each TextPair holds the Farsi text first and the English text second, as the .fa and .en members
// are read elsewhere.
const TextPair kConfirmDiffers = {u"گذرواژه و تكرار آن برابر نيست", u"Password and Confirm is not equal"};
const TextPair kAdminSet = {u"گذرواژه مديريت تنظيم شد", u"Admin password has been configured successfuly"};
const TextPair kDevSet = {u"گذرواژه برنامهنویس تنظيم شد", u"Developer password has been configured successfuly"};
const TextPair kErrorPrefix = {u"خطا:", u"Error:"};
const TextPair kPidSet = {u"كد محصول با موفقيت تنظيم شد", u"Product ID has been set successfuly"};
const TextPair kKeySet = {u"كليد اصلي با موفقيت تنظيم شد", u"Main AES Key has been set successfuly"};
const TextPair kEatSet = {u"تنظيمات دسترسي تنظيم شد", u"Data access setting has been set successfuly"};
// An empty prefix, so the error dialog shows only the key's own error description.
const TextPair kNoPrefix = {u"", u""};
const TextPair kDataWriteFailed = {u"خطا در نوشتن قسمت داده: \r", u"Error in writing data section: \r"};
const TextPair kDataReadFailed = {u"خطا در خواندن قسمت داده: \r", u"Error in reading data section: \r"};

// The data calls take a 16-bit length. Read and write both start at offset 0 with this length, so
// they always cover the whole data block.
constexpr auto kDataLength = static_cast<std::uint16_t>(kDataBlockSize);

}  // namespace

// Built from the current record on every call, so a setter called just before a command is already
// seen by that command.
dedi::AdminArguments ManualCommands::Arguments() const {
  const TokenDetail& d = config_.Record();
  return {d.VID, d.CurrPWD, d.AdminPWD, d.DevPWD, d.PID, d.MainKEY, d.EAT};
}

// Joins the prefix with the core's last error description, in Farsi and in English, for the error
// dialog.
void ManualCommands::ShowError(const TextPair& prefix) {
  dialog_.Show(MessageKind::Error, WithErrorText(prefix, core_.Get_ErrDescrFA(), core_.Get_ErrDescr()));
}

// The two boxes must match exactly before any conversion. A password the code page cannot encode
// is refused with a message naming its first unencodable character.
void ManualCommands::SetPassword(PasswordLevel level, std::u16string_view box1, std::u16string_view box2) {
  if (box1 != box2) {
    dialog_.Show(MessageKind::Error, kConfirmDiffers);
    return;
  }
  const auto dotted = PasswordToDotted(box1, code_page_);
  if (!dotted) return dialog_.Show(MessageKind::Error, code_page_.Refusal(box1));
  dedi::AdminCommands commands(core_);
  if (level == PasswordLevel::Administrator) {
    // The record is changed before the write because Arguments reads from it. It keeps the new
    // value even if the write then fails.
    config_.SetAdminPWD(*dotted);
    commands.WriteAdminPWD(Arguments());
    if (Failed()) return ShowError(kNoPrefix);
    // Only after a successful write does the current password become the new admin password, so
    // later commands authenticate with it.
    config_.SetCurrPWD(config_.AdminPWD());
    dialog_.Show(MessageKind::Information, kAdminSet);
  } else {
    config_.SetDevPWD(*dotted);
    commands.WriteDevPWD(Arguments());
    if (Failed()) return ShowError(kNoPrefix);
    dialog_.Show(MessageKind::Information, kDevSet);
  }
}

void ManualCommands::SetProductId(std::u16string_view pid_box) {
  config_.SetPID(WithoutBlanks(pid_box));
  dedi::AdminCommands(core_).WritePID(Arguments());
  if (Failed()) return ShowError(kErrorPrefix);
  dialog_.Show(MessageKind::Information, kPidSet);
}

void ManualCommands::SetMainKey(std::u16string_view key_box) {
  config_.SetMainKEY(WithoutBlanks(key_box));
  dedi::AdminCommands(core_).WriteMainKey(Arguments());
  if (Failed()) return ShowError(kErrorPrefix);
  dialog_.Show(MessageKind::Information, kKeySet);
}

void ManualCommands::WritePermissions(std::u16string_view permission_text) {
  config_.SetEAT(permission_text);
  dedi::AdminCommands(core_).WriteEAT(Arguments());
  if (Failed()) return ShowError(kErrorPrefix);
  dialog_.Show(MessageKind::Information, kEatSet);
}

std::optional<PartChoices> ManualCommands::ReadPermissions() {
  // Filled by ReadEAT, then read by ChoicesFromKeyTable as a size code, a reader level and a
  // writer level for each part.
  std::array<std::uint16_t, 15> words{};
  dedi::AdminCommands(core_).ReadEAT(words.data());
  if (Failed()) {
    ShowError(kNoPrefix);
    return std::nullopt;
  }
  return ChoicesFromKeyTable(words);
}

void ManualCommands::WriteData(std::u16string_view data_hex) {
  // Authenticates with the current password. Success shows no dialog; only a failure is reported.
  core_.SetDataHexBlock(config_.VID(), config_.CurrPWD(), 0, kDataLength, data_hex);
  if (Failed()) ShowError(kDataWriteFailed);
}

std::optional<std::u16string> ManualCommands::ReadData() {
  auto hex = core_.GetDataHexBlock(config_.VID(), config_.CurrPWD(), 0, kDataLength);
  // A missing result counts as a failure even when the core reports no error.
  if (Failed() || !hex) {
    ShowError(kDataReadFailed);
    return std::nullopt;
  }
  return hex;
}

}  // namespace keywright

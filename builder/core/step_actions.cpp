// SPDX-License-Identifier: Apache-2.0
#include "keywright/step_actions.h"

#include "dedi/errors.h"
#include "dedi/key_protocol.h"
#include "keywright/dotted_text.h"
#include "keywright/tlc_scrambling.h"

namespace keywright {

namespace {

// TestStatusFlag answers.
constexpr std::uint8_t kFlagSet = dedi::err::kCodeIsSet;
constexpr std::uint8_t kFlagNotSet = dedi::err::kCodeIsNotSet;

// Each TextPair holds the Farsi text first and the English text second.
const TextPair kEmptyVid = {u"كد ويژه مشتري نمي تواند خالي باشد. كدي را \rكه از توليد كننده دريافت كرده ايد وارد كنيد.",
                            u"Empty VID couldnot be used. Please enter\ryour own VID that allocated by manufacturer"};
const TextPair kUseEmptyCurrentPwd = {u"گذرواژه مديريت تنظيم نشده است. در قسمت گذرواژه چيزي وارد نكنيد",
                                      u"Admin PWD hasn't configured. Please use empty current password."};
const TextPair kEnterCurrentPwd = {u"گذرواژه مديريت قبلا تنظيم شده است. گذرواژه فعلي مديريت قفل را وارد كنيد",
                                   u"Admin PWD has configured. Enter current Dedi admin password"};
const TextPair kAdminDevEqual = {u"گذرواژه مديريت و برنامهنویس نمي تواند يكي باشد",
                                 u"Administrator and Developer passwords can not be equal."};
const TextPair kConfirmDiffers = {u"گذرواژه و تكرار آن برابر نيست", u"Password and Confirm is not equal"};
const TextPair kEmptyPassword = {u"نميتوانيد گذرواژه خالي استفاده كنيد", u"Empty password could not be used"};
const TextPair kAdminNotSetQuestion = {u"گذرواژه مديريت را تنظيم نكرده ايد. آيا مي خواهيد به مرحله بعد برويد؟",
                                       u"Admin password hasn't set. Do want to continue without setting this item?"};
const TextPair kDevNotSetQuestion = {u"گذرواژه برنامهنویس را تنظيم نكرده ايد. آيا مي خواهيد به مرحله بعد برويد؟",
                                     u"Developer password hasn't set. Do want to continue without setting this item?"};
const TextPair kPidNotSetQuestion = {u"كد محصول را تنظيم نكرده ايد. آيا مي خواهيد به مرحله بعد برويد؟",
                                     u"Product ID hasn't set. Do want to continue without setting this item?"};
const TextPair kKeyNotSetQuestion = {u"كليد اصلي را تنظيم نكرده ايد. آيا مي خواهيد به مرحله بعد برويد؟",
                                     u"Main AES key hasn't set. Do want to continue without setting this item?"};
const TextPair kSuperOperatorEqual = {u"گذرواژه سرپرست و اپراتور نمي تواند يكي باشد",
                                      u"Supervisor and Operator passwords can not be equal."};
const TextPair kChooseFileToOpen = {u"فايل مورد نظر خود را مشخص نماييد", u"Please choose your file to open"};
const TextPair kOpenFailed = {
    u"خطا در باز كردن فايل. احتمالا گذرواژه اشتباه است يا فرمت فايل ناسازگار است",
    u"Error in opening file. The password may be incorrect or file type is incomptible"};
const TextPair kOpenedAsSupervisor = {u"فايل با سطح دسترسي سرپرست باز شد",
                                      u"File has been opened by supervisor access level"};
const TextPair kOperatorCannotModify = {
    u"فايل با سطح دسترسي اپراتور برنامه ريزي باز شده و قابل تغيير نيست",
    u"File has been openned by Operator access level and could not be modify"};
const TextPair kOpenedAsOperator = {u"فايل با سطح دسترسي اپراتور برنامه ريزي باز شد",
                                    u"File has been opened by Operator access level"};
const TextPair kModifyingPrefix = {u"تغيير فايل ", u"Modifying "};
const TextPair kProgrammingWithPrefix = {u"برنامه ريزي با ", u"Programming with "};
const TextPair kSelectChoice = {u"لطفا يك مورد انتخاب كنيد", u"Please select your choice"};
const TextPair kOverwriteQuestion = {u"تنظيمات روي فايل قبلي نوشته خواهد شد. آيا از انجام اين كار مطمئنيد؟",
                                     u"Configuration will overwrite on old file. Are you sure to continue?"};
const TextPair kChooseTargetFile = {u"نام فايل مورد نظر را انتخاب كنيد", u"Please select target file name"};
const TextPair kFileSaved = {u"فايل ذخيره شد", u"File has been saved"};

// Only create and modify modes edit the record that will be saved to a file.
bool IsWorkingOnFile(WizardMode mode) { return mode == WizardMode::WM_CreateTLC || mode == WizardMode::WM_ModifyTLC; }

// A file name keeps its left-to-right order inside the Farsi text.
TextPair Append(const TextPair& prefix, const QString& file_name) {
  const std::u16string text = file_name.toStdU16String();
  // U+202A and U+202C enclose the name in the Farsi text only.
  return {prefix.fa + u"\u202A" + text + u"\u202C", prefix.en + text};
}

}  // namespace

// Texts come from the Service error table, in Farsi and English.
TextPair ToolErrorText(std::uint8_t number) {
  return {dedi::ErrorTextFa(number, dedi::ErrorTextTable::Service),
          dedi::ErrorTextEn(number, dedi::ErrorTextTable::Service)};
}

StepActions::StepActions(WorkingConfig& config, WizardRun& run, ErrorNumber& last_error, UserDialog& dialog,
                         StatusFlagTest test_status_flag, const PasswordCodePage& code_page)
    : config_(config),
      run_(run),
      last_error_(last_error),
      dialog_(dialog),
      test_status_flag_(std::move(test_status_flag)),
      code_page_(code_page) {}

// Returns whether the wizard may leave the page. Data and permission text are stored only when
// working on a file; other modes accept those pages without change. Values outside the listed
// actions return false.
bool StepActions::Run(StepAction action, WizardMode mode, const PageValues& pages) {
  switch (action) {
    case StepAction::ACT_VIDPWD:
      return VidPwd(mode, pages);
    case StepAction::ACT_AdminPWD:
      return NewPassword(mode, pages, false);
    case StepAction::ACT_DevPWD:
      return NewPassword(mode, pages, true);
    case StepAction::ACT_ProductID:
      return ProductId(mode, pages);
    case StepAction::ACT_MainKey:
      return MainKey(mode, pages);
    case StepAction::ACT_Data:
      if (IsWorkingOnFile(mode)) config_.SetDataHEXStr(pages.data_hex);
      return true;
    case StepAction::ACT_EAT:
      if (IsWorkingOnFile(mode)) config_.SetEAT(pages.permission_text);
      return true;
    case StepAction::ACT_LoadFile:
      return LoadFile(pages);
    case StepAction::ACT_FilePWD:
      return FilePwd(mode, pages);
    case StepAction::ACT_FileModify:
      return FileModify(pages);
    case StepAction::ACT_FileSuper:
      return FileSuper(pages);
    case StepAction::ACT_FileOperator:
      return FileOperator(pages);
    case StepAction::ACT_SaveFile:
      return SaveFile(mode, pages);
    case StepAction::ACT_Write:  // keys are programmed from the page itself
    case StepAction::ACT_TLCcreateFINE:
    case StepAction::ACT_TLCmodifyFINE:
    case StepAction::ACT_ManualFINE:
      return true;
  }
  return false;
}

// Shows the text as an error and returns false, so a check can refuse in one statement.
bool StepActions::Refuse(const TextPair& text) {
  dialog_.Show(MessageKind::Error, text);
  return false;
}

// Either form of the stored vendor code counts as empty.
bool StepActions::VidIsEmpty() const {
  const std::u16string vid = config_.VID();
  return vid == kZeroQuad || vid == u"...";
}

// Manual mode checks against the key itself. Other modes besides create and modify refuse without
// a message.
bool StepActions::VidPwd(WizardMode mode, const PageValues& pages) {
  if (mode == WizardMode::WM_Manual) return VidPwdManual(pages);
  if (!IsWorkingOnFile(mode)) return false;
  const auto current = PasswordToDotted(pages.curr_pwd_box, code_page_);
  if (!current) return Refuse(code_page_.Refusal(pages.curr_pwd_box));
  // The vendor code is stored before the password check result is used, so it is kept even when
  // the code is refused.
  config_.SetVID(WithoutBlanks(pages.vid_box));
  // The typed password is kept even when the vendor code is refused.
  config_.SetCurrPWD(*current);
  if (VidIsEmpty()) return Refuse(kEmptyVid);
  return true;
}

// The vendor code is stored before the key's admin-password flag is tested. The flag decides
// whether the current password must be empty or must be given. Checks run in order: flag error,
// password presence, empty vendor code, then code page. CurrPWD is set only when all of them pass.
bool StepActions::VidPwdManual(const PageValues& pages) {
  config_.SetVID(WithoutBlanks(pages.vid_box));
  const std::uint8_t answer = test_status_flag_(dedi::state_flag::kAdminPassword);
  // Any answer other than set or not set is an error number and is shown with its text.
  if (answer != kFlagSet && answer != kFlagNotSet) return Refuse(ToolErrorText(answer));
  if (answer == kFlagNotSet && !pages.curr_pwd_box.empty()) return Refuse(kUseEmptyCurrentPwd);
  if (answer == kFlagSet && pages.curr_pwd_box.empty()) return Refuse(kEnterCurrentPwd);
  if (VidIsEmpty()) return Refuse(kEmptyVid);
  const auto current = PasswordToDotted(pages.curr_pwd_box, code_page_);
  if (!current) return Refuse(code_page_.Refusal(pages.curr_pwd_box));
  config_.SetCurrPWD(*current);
  return true;
}

// Manual mode takes no new passwords; it only checks whether the key already holds one and asks to
// go on if not. File modes need a non-empty password typed the same way twice.
bool StepActions::NewPassword(WizardMode mode, const PageValues& pages, bool developer) {
  if (mode == WizardMode::WM_Manual) {
    return developer ? KeyHolds(dedi::state_flag::kDeveloperPassword, kDevNotSetQuestion)
                     : KeyHolds(dedi::state_flag::kAdminPassword, kAdminNotSetQuestion);
  }
  if (!IsWorkingOnFile(mode)) return false;
  const std::u16string& typed = pages.password_box1;
  if (typed.empty() || typed != pages.password_box2)
    return Refuse(typed.empty() ? kEmptyPassword : kConfirmDiffers);
  const auto dotted = PasswordToDotted(typed, code_page_);
  if (!dotted) return Refuse(code_page_.Refusal(typed));
  if (developer) {
    // Compared as the key would see them: texts that differ may still give the same sixteen bytes.
    if (!run_.PlainAdminPWD.empty() && dotted == PasswordToDotted(run_.PlainAdminPWD, code_page_))
      return Refuse(kAdminDevEqual);
    config_.SetDevPWD(*dotted);
    // The typed text is kept so a later developer password can be compared with the admin one. The
    // check is skipped when no admin password was typed in this run.
    run_.PlainDevPWD = typed;
  } else {
    config_.SetAdminPWD(*dotted);
    run_.PlainAdminPWD = typed;
  }
  return true;
}

// Flag set lets the wizard go on and not set asks the user. Any other answer stops the wizard
// without a message.
bool StepActions::KeyHolds(std::uint16_t mask, const TextPair& question) {
  const std::uint8_t answer = test_status_flag_(mask);
  if (answer == kFlagSet) return true;
  if (answer == kFlagNotSet) return dialog_.Ask(question);
  return false;
}

// In file modes the product ID is stored with blanks removed; manual mode only checks the key.
bool StepActions::ProductId(WizardMode mode, const PageValues& pages) {
  if (mode == WizardMode::WM_Manual) return KeyHolds(dedi::state_flag::kProductIdentity, kPidNotSetQuestion);
  if (!IsWorkingOnFile(mode)) return false;
  config_.SetPID(WithoutBlanks(pages.pid_box));
  return true;
}

bool StepActions::MainKey(WizardMode mode, const PageValues& pages) {
  if (mode == WizardMode::WM_Manual) return KeyHolds(dedi::state_flag::kMainKey, kKeyNotSetQuestion);
  if (!IsWorkingOnFile(mode)) return false;
  config_.SetMainKEY(WithoutBlanks(pages.key_box));
  return true;
}

// Only checks that a file was chosen; the file is opened in the password step.
bool StepActions::LoadFile(const PageValues& pages) {
  if (pages.open_file_name.isEmpty()) return Refuse(kChooseFileToOpen);
  return true;
}

// A status at or below kRefused fails. Supervisor access is always accepted, while operator access
// is accepted only outside modify mode. The activity line is set in modify and write modes even
// when the open fails, and then uses the file name from the last accepted open.
bool StepActions::FilePwd(WizardMode mode, const PageValues& pages) {
  const std::int8_t status = config_.OpenConfigFile(pages.open_file_name, pages.file_password);
  bool accepted = false;
  if (status <= open_status::kRefused) {
    dialog_.Show(MessageKind::Error, kOpenFailed);
  } else if (status == open_status::kSupervisor) {
    run_.LoadedFileName = pages.open_file_name;
    dialog_.Show(MessageKind::Information, kOpenedAsSupervisor);
    accepted = true;
  } else if (mode == WizardMode::WM_ModifyTLC) {
    dialog_.Show(MessageKind::Error, kOperatorCannotModify);
  } else {
    run_.LoadedFileName = pages.open_file_name;
    dialog_.Show(MessageKind::Information, kOpenedAsOperator);
    accepted = true;
  }
  if (mode == WizardMode::WM_ModifyTLC) dialog_.SetActivity(Append(kModifyingPrefix, run_.LoadedFileName));
  if (mode == WizardMode::WM_WriteTLC) dialog_.SetActivity(Append(kProgrammingWithPrefix, run_.LoadedFileName));
  return accepted;
}

// Save-as wins when it is chosen. Overwriting needs confirmation, and with neither chosen the page
// is refused.
bool StepActions::FileModify(const PageValues& pages) {
  if (pages.save_options.save_as) return true;
  if (pages.overwrite) return dialog_.Ask(kOverwriteQuestion);
  return Refuse(kSelectChoice);
}

// Only equality of the two boxes is checked here; the text is kept for saving and for the operator
// check.
bool StepActions::FileSuper(const PageValues& pages) {
  if (pages.password_box1 != pages.password_box2) return Refuse(kConfirmDiffers);
  run_.FileSuperPWD = pages.password_box1;
  return true;
}

// Compares with the supervisor password that the supervisor step stored, so that step must run
// first.
bool StepActions::FileOperator(const PageValues& pages) {
  if (pages.password_box1 != pages.password_box2) return Refuse(kConfirmDiffers);
  // Compared as the file stores them, or the operator password would open the file as its supervisor.
  if (ReducePassword(pages.password_box1) == ReducePassword(run_.FileSuperPWD)) return Refuse(kSuperOperatorEqual);
  run_.FileOperatorPWD = pages.password_box1;
  return true;
}

// In modify mode with protect_pwd, the file keeps the passwords it was loaded with. Otherwise the
// passwords typed in this run are used.
bool StepActions::SaveFile(WizardMode mode, const PageValues& pages) {
  if (pages.save_file_name.isEmpty()) return Refuse(kChooseTargetFile);
  if (mode == WizardMode::WM_ModifyTLC && pages.save_options.protect_pwd) {
    config_.SaveConfigFile(pages.save_file_name, config_.LoadedSuperPWD(), config_.LoadedOperatorPWD());
  } else {
    config_.SaveConfigFile(pages.save_file_name, run_.FileSuperPWD, run_.FileOperatorPWD);
  }
  // Success is judged through the shared error number after the save, not by a return value.
  if (last_error_.Get() != dedi::err::kOk) return Refuse(ToolErrorText(last_error_.Get()));
  dialog_.Show(MessageKind::Information, kFileSaved);
  return true;
}

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
#include "keywright/reset_enable.h"

#include "dedi/admin_commands.h"
#include "dedi/errors.h"
#include "dedi/key_protocol.h"
#include "keywright/dotted_text.h"

namespace keywright {

namespace {

const TextPair kResetFailed = {u"خطا در ريست:", u"Error in resetting:"};
const TextPair kEnableFailed = {u"خطا در فعالسازي:", u"Error in enabling:"};
const TextPair kResetDone = {u"دستگاه با موفقيت ريست شد.", u"Device has been reset successfuly"};
const TextPair kEnableDone = {u"دستگاه با موفقيت فعالسازي شد", u"Device has been enabled successfuly"};
// Asked before a reset, with No the answer Enter gives: a reset cannot be undone.
const TextPair kResetQuestion = {
    u"اين كار گذرواژه ها، كد محصول، كليد AES و داده هاي قفل را پاك مي كند و آنرا به تنظيمات كارخانه برمي گرداند. آيا "
    u"ادامه مي دهيد؟",
    u"This erases the key's passwords, product ID, AES key and data, and returns it to its factory settings. "
    u"Continue?"};
const TextPair kLeaveQuestion = {u"آيا بدون فعالسازي قفل مي خواهيد اين فرم ترك كنيد؟",
                                 u"Do you want to leave this form before Enabling Dedi?"};

}  // namespace

// The password is converted first, so an unencodable character is reported before any question. A
// reset also needs the user's confirmation. Only the vendor code and current password are filled
// in the arguments. Returns true only when the core reports kOk.
bool ResetEnable::Press(ResetEnableCommand command, std::u16string_view vid_box, std::u16string_view password_box) {
  const auto password = PasswordToDotted(password_box, code_page_);
  if (!password) {
    dialog_.Show(MessageKind::Error, code_page_.Refusal(password_box));
    return false;
  }
  const bool reset = command == ResetEnableCommand::Reset;
  if (reset && !dialog_.Confirm(kResetQuestion)) return false;
  dedi::AdminArguments arguments;
  arguments.VID = WithoutBlanks(vid_box);
  arguments.CurrPWD = *password;
  dedi::AdminCommands commands(core_);
  if (reset) {
    commands.ResetDevice(arguments);
  } else {
    commands.EnableDevice(arguments);
  }

  // Success is judged only by the core's last error after the command.
  const bool succeeded = core_.LastError() == dedi::err::kOk;
  if (succeeded) {
    dialog_.Show(MessageKind::Information, reset ? kResetDone : kEnableDone);
  } else {
    // The error dialog joins the command's prefix with the core's error description in both
    // languages.
    const TextPair& prefix = reset ? kResetFailed : kEnableFailed;
    dialog_.Show(MessageKind::Error, WithErrorText(prefix, core_.Get_ErrDescrFA(), core_.Get_ErrDescr()));
  }
  return succeeded;
}

// Tests the disabled flag and asks the user only when the answer is kCodeIsSet. Any other answer,
// including an error, lets the form close without asking.
bool ResetEnable::MayLeave() {
  dedi::AdminCommands(core_).TestStatusFlag(dedi::state_flag::kDisabled);
  if (core_.LastError() != dedi::err::kCodeIsSet) return true;
  return dialog_.Ask(kLeaveQuestion);
}

}  // namespace keywright

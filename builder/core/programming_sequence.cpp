// SPDX-License-Identifier: Apache-2.0
#include "keywright/programming_sequence.h"

#include "dedi/admin_commands.h"
#include "keywright/token_detail.h"

namespace keywright {

namespace {

const TextPair kSettingAdmin = {u"در حال تنظيم گذرواژه ی مديريت", u"Setting admin password ..."};
const TextPair kSettingDev = {u"در حال تنظيم گذرواژه ی برنامهنویس", u"Setting developer password ..."};
const TextPair kSettingPid = {u"در حال تنظيم كد محصول (PID) ...", u"Setting Product Identity (PID) ..."};
const TextPair kSettingKey = {u"در حال تنظيم كليد رمزنگاري AES ...", u"Setting Main AES Key ..."};
const TextPair kConfiguringEat = {u"در حال تنظيم سطوح دسترسي داده ...", u"Configuring Data Permission ..."};
const TextPair kWritingData = {u"در حال نوشتن داده ...", u"Writing Data Section ..."};
const TextPair kWritingDefaults = {u"در حال نوشتن داده پيش فرض در قسمت داده",
                                   u"Writing Default Values for Data Section ..."};
const TextPair kFinishedText = {u"برنامه ريزي به پايان رسيد", u"Writing device finished."};

const TextPair kAdminFailed = {u"خطا در ثبت گذرواژه ی مديريت: \r", u"Error in setting Administrator Password: \r"};
const TextPair kDevFailed = {u"خطا در ثبت گذرواژه ی برنامهنویس:\r", u"Error in setting Developer Password: \r"};
const TextPair kPidFailed = {u"خطا در ثبت كد محصول:\r", u"Error in setting Product ID: \r"};
const TextPair kKeyFailed = {u"خطا در تنظيم كليد رمزنگاري AES: \r", u"Error in setting AES Cryptography Key: \r"};
const TextPair kEatFailed = {u"خطا در تنظيم سطوح دسترسي قسمت داده: \r",
                             u"Error in setting data access configuration: \r"};
const TextPair kDataFailed = {u"خطا در نوشتن قسمت داده: \r", u"Error in writing data section: \r"};

// A run counts as failed when its final English text starts with this. Every failure prefix below
// starts with "Error", and no progress or finish text does.
const std::u16string_view kErrorPrefix = u"Error";

// Built fresh at each step, so steps after the admin password see the CurrPWD that step 2
// replaced.
dedi::AdminArguments ArgumentsOf(const TokenDetail& detail) {
  return {detail.VID, detail.CurrPWD, detail.AdminPWD, detail.DevPWD, detail.PID, detail.MainKEY, detail.EAT};
}

void Put(const TextPair& text, std::u16string& farsi, std::u16string& english) {
  farsi = text.fa;
  english = text.en;
}

}  // namespace

// Only key versions ending in "DP" have the data permission table written in step 6.
bool HasPermissionTable(std::u16string_view version) { return version.ends_with(u"DP"); }

// Restarts at step 1 and gives the step total for progress display.
std::uint8_t ProgrammingSequence::BeginWrite() {
  step_ = 1;
  return kStepTotal;
}

// Replaces the texts with the failure prefix and the core's error description, and returns false
// so the caller's loop stops.
bool ProgrammingSequence::Fail(const TextPair& prefix, std::u16string& farsi, std::u16string& english) {
  farsi = prefix.fa + core_.Get_ErrDescrFA();
  english = prefix.en + core_.Get_ErrDescr();
  step_ = kFinished;
  return false;
}

// Each call runs the device command for the step announced by the previous call, then announces
// the next step. It returns true while more steps follow. Step 1 runs no command and only
// announces the first one.
bool ProgrammingSequence::WriteStep(std::u16string& farsi, std::u16string& english) {
  TokenDetail& detail = config_.Record();
  dedi::AdminCommands commands(core_);
  const auto failed = [this] { return core_.LastError() != 0; };

  switch (step_) {
    case 1:
      // Clears the last error so failed() reflects only the commands of this run.
      core_.SetLastError(0);
      Put(kSettingAdmin, farsi, english);
      step_ = 2;
      return true;
    case 2:
      commands.WriteAdminPWD(ArgumentsOf(detail));
      if (failed()) return Fail(kAdminFailed, farsi, english);
      // The key now answers to the new password only.
      detail.CurrPWD = detail.AdminPWD;
      Put(kSettingDev, farsi, english);
      step_ = 3;
      return true;
    case 3:
      commands.WriteDevPWD(ArgumentsOf(detail));
      if (failed()) return Fail(kDevFailed, farsi, english);
      Put(kSettingPid, farsi, english);
      step_ = 4;
      return true;
    case 4:
      commands.WritePID(ArgumentsOf(detail));
      if (failed()) return Fail(kPidFailed, farsi, english);
      Put(kSettingKey, farsi, english);
      step_ = 5;
      return true;
    case 5:
      commands.WriteMainKey(ArgumentsOf(detail));
      if (failed()) return Fail(kKeyFailed, farsi, english);
      if (HasPermissionTable(core_.Get_SelectedDevVer())) {
        Put(kConfiguringEat, farsi, english);
        step_ = 6;
      } else {
        Put(kWritingData, farsi, english);
        step_ = 7;
      }
      return true;
    case 6:
      commands.WriteEAT(ArgumentsOf(detail));
      if (failed()) return Fail(kEatFailed, farsi, english);
      Put(kWritingDefaults, farsi, english);
      step_ = 7;
      return true;
    case 7:
      // The data is written with CurrPWD, which step 2 has already set to the new admin password.
      core_.SetDataHexBlock(detail.VID, detail.CurrPWD, 0, static_cast<std::uint16_t>(kDataBlockSize),
                            detail.DataHEXStr);
      if (failed()) return Fail(kDataFailed, farsi, english);
      Put(kFinishedText, farsi, english);
      step_ = kFinished;
      // Returns false on success too; the outcome tells success from failure by the text.
      return false;
    default:
      return false;
  }
}

// on_step is called after each step that returns true, with counts 1, 2 and so on. The final
// finish or error text is not passed to it; it stays only in the outcome. For example, a
// successful run on a "DP" key reaches levels 6, because steps 1 to 6 return true and step 7
// returns false. On other keys step 5 jumps to 7, giving 5.
ProgrammingOutcome RunProgramming(ProgrammingSequence& sequence,
                                  const std::function<void(std::uint8_t level, const TextPair& text)>& on_step) {
  ProgrammingOutcome outcome;
  sequence.BeginWrite();
  while (sequence.WriteStep(outcome.last_text.fa, outcome.last_text.en)) {
    ++outcome.levels;
    on_step(outcome.levels, outcome.last_text);
  }
  outcome.failed = std::u16string_view(outcome.last_text.en).starts_with(kErrorPrefix);
  return outcome;
}

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
#include "keywright/device_status.h"

#include "dedi/admin_commands.h"
#include "dedi/errors.h"
#include "dedi/key_protocol.h"

namespace keywright {

namespace {

using dedi::state_flag::kAdminPassword;
using dedi::state_flag::kBlocked;
using dedi::state_flag::kCrashed;
using dedi::state_flag::kDeveloperPassword;
using dedi::state_flag::kDisabled;
using dedi::state_flag::kMainKey;
using dedi::state_flag::kProductIdentity;

// Each row pairs a state flag mask with its title and help text. ReadDeviceStatus tests the rows
// in this order, so configured[i] always describes kLines[i].
const std::array<StatusLine, kStatusLines> kLines = {{
    {kAdminPassword,
     {u"رمزعبور مديريت", u"Admin PWD"},
     {u"رمز عبور مديريت براي برنامه ريزي شناسه استفاده مي شود و در صورت تنظيم نبودن خالي است.",
      u"Admin PWD is necessary for resetting or enabling locks"}},
    {kDeveloperPassword,
     {u"رمزعبور برنامه نويس", u"Developer PWD"},
     {u"رمزعبور برنامه نويس براي استفاده از برخي از سرويس هاي شناسه در برنامه نويسي به كار مي رود و در صورت تنظيم "
      u"نبودن خالي است.",
      u"Developer PWD will be used in application development when you want to use lock services"}},
    {kProductIdentity,
     {u"كد محصول (PID)", u"Product ID (PID)"},
     {u"كد محصول براي مجزا كردن قفلها در نگارشهاي مختلف نرم افزار استفاده مي شود.",
      u"Product ID (PID) specify compatibility of product editions and versions"}},
    {kMainKey,
     {u"كليد رمزنگاري AES", u"Main AES Key"},
     {u"اين كليد براي رمزنگاري متقارن AES استفاده مي شود كه اين رمزنگاري توسط سطح دسترسي برنامه نويس قابل استفاده "
      u"است ",
      u"Main AES Key is the KEY of AES symmetric cryptography"}},
}};

// Only the crashed and blocked states carry a third, longer text. Disabled, active and unknown
// leave it as nullopt.
const WorkingStateTexts kCrashedTexts = {
    {u"سوخته", u"Crashed"},
    {u"لطفا قفل را به سازنده برگردانيد تا فعال گردد", u"Please give back Dedi to manufacturer to Enabling device"},
    TextPair{u"قفل بصورت نرم افزاري سوخته است و فقط شركت سازنده مي تواند آنرا از اين حالت خارج كند.",
             u"Dedi has been crashed and only manufacturer company can repair Dedi to exit this status."}};
const WorkingStateTexts kBlockedTexts = {
    {u"مسدود", u"Blocked"},
    {u"قفل در هنگام خارج كردن از حالت غيرفعال به دليل استفاده از سطح دسترسي اشتباه مود مي شود و سازنده يا نماينده آن مي "
     u"تواند آنرا از اين حالت خارج كند",
     u"If you try four times to enable or reset device with wrong VID or Admin PWD, device will blocked. The "
     u"manufacturer company or vendor can unblock this device"},
    TextPair{u"قفل مسدود شده است و شركت سازنده يا نماينده آن مي تواند آنرا از اين حالت خارج كند.",
             u"Dedi has been blocked and manufacturer company or vendor can repair Dedi to exit this status."}};
const WorkingStateTexts kDisabledTexts = {
    {u"غيرفعال", u"Disabled"},
    {u"در صورت امتحان سطح دسترسي اشتباه قفل به اين حالت در مي آيد و توسط سطح دسترسي مدير قابل بازگشت است",
     u"When you try to use incorrect VID or PWD, device will disable after do try four times. You can enable or "
     u"reset device with VID and Admin PWD"},
    std::nullopt};
const WorkingStateTexts kActiveTexts = {
    {u"فعال", u"Active"}, {u"قفل در حالت نرمال كاري مي باشد", u"Dedi is working in Normal state"}, std::nullopt};
const WorkingStateTexts kUnknownTexts = {
    {u"نامعلوم", u"Unknown"}, {u"وضعيت قفل نامعلوم است", u"Unknown Working Status"}, std::nullopt};

}  // namespace

const TextPair kNoSelectedDeviceHint = {u"قفل اي انتخاب نشده است", u"There is no selected device"};

// The closure keeps a reference to core, which must outlive it. Each call runs TestStatusFlag
// through a fresh AdminCommands and returns the core's LastError. The flag's value therefore
// arrives as an error code such as kCodeIsSet or kCodeIsNotSet.
StatusFlagTest StatusFlagTestOn(dedi::TclsHID& core) {
  return [&core](std::uint16_t mask) {
    dedi::AdminCommands(core).TestStatusFlag(mask);
    return core.LastError();
  };
}

// A reference to the file's static table, valid for the whole program run.
const std::array<StatusLine, kStatusLines>& StatusLines() { return kLines; }

// WorkingState::Unknown, and any value outside the listed cases, falls through to kUnknownTexts.
const WorkingStateTexts& TextsOf(WorkingState state) {
  switch (state) {
    case WorkingState::Crashed:
      return kCrashedTexts;
    case WorkingState::Blocked:
      return kBlockedTexts;
    case WorkingState::Disabled:
      return kDisabledTexts;
    case WorkingState::Active:
      return kActiveTexts;
    case WorkingState::Unknown:
      break;
  }
  return kUnknownTexts;
}

DeviceStatus ReadDeviceStatus(const StatusFlagTest& test) {
  DeviceStatus status;
  // A line counts as configured only when the answer is exactly kCodeIsSet; kCodeIsNotSet and any
  // communication error both leave it false.
  for (std::size_t i = 0; i < kStatusLines; ++i) status.configured[i] = test(kLines[i].bit) == dedi::err::kCodeIsSet;

  // The states are checked by priority: crashed before blocked before disabled. Once a flag is
  // set, the later flags are never tested, so a key reporting both crashed and blocked shows
  // Crashed.
  if (test(kCrashed) == dedi::err::kCodeIsSet) {
    status.state = WorkingState::Crashed;
  } else if (test(kBlocked) == dedi::err::kCodeIsSet) {
    status.state = WorkingState::Blocked;
  } else {
    // The disabled answer is read once and kept, so a single call decides between Disabled, Active
    // and Unknown. Any code other than set or not set gives Unknown. Errors on the crashed and
    // blocked tests simply fall through to this test.
    const std::uint8_t disabled = test(kDisabled);
    if (disabled == dedi::err::kCodeIsSet) {
      status.state = WorkingState::Disabled;
    } else if (disabled == dedi::err::kCodeIsNotSet) {
      status.state = WorkingState::Active;
    } else {
      status.state = WorkingState::Unknown;
    }
  }
  return status;
}

TextPair VersionPanelText(std::u16string_view version) {
  // The version text is appended unchanged after the prefix in both languages.
  return {u"نسخه " + std::u16string(version), u"Ver. " + std::u16string(version)};
}

}  // namespace keywright

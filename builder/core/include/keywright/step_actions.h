// SPDX-License-Identifier: Apache-2.0
// The step actions that run on Next: what each accepts or refuses, with
// which message, and what it stores. They read the pages through PageValues
// and talk to the administrator through UserDialog, so they run without
// widgets.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "keywright/action_flow.h"
#include "keywright/error_number.h"
#include "keywright/password_code_page.h"
#include "keywright/text_pair.h"
#include "keywright/wizard_run.h"
#include "keywright/working_config.h"

namespace keywright {

// What the pages hold when Next is pressed.
struct PageValues {
  std::u16string vid_box;          // medVID, as masked
  std::u16string curr_pwd_box;     // txtCurrPWD
  std::u16string password_box1;    // txtPWD1 of the password page
  std::u16string password_box2;    // txtPWD2
  std::u16string pid_box;          // medPID
  std::u16string key_box;          // medKey
  std::u16string data_hex;         // the data page's DataHEXStr
  std::u16string permission_text;  // built from the data permission page
  QString open_file_name;          // txtFilename of the open page
  std::u16string file_password;    // txtFilePWD
  QString save_file_name;          // txtFilename of the save page
  bool overwrite = false;          // rdoOverwrite
  SaveOptions save_options;        // chkProtectPWD, rdoSaveAs
};

class UserDialog {
 public:
  virtual ~UserDialog() = default;
  virtual void Show(MessageKind kind, const TextPair& text) = 0;
  // A question with Yes and No; true on Yes.
  virtual bool Ask(const TextPair& question) = 0;
  // A question before a step that cannot be undone: Yes and No, with No the
  // answer Enter gives; true on Yes.
  virtual bool Confirm(const TextPair& question) = 0;
  // The wizard activity text of the status bar.
  virtual void SetActivity(const TextPair& text) = 0;
};

// The English and Farsi texts of an error number, as this tool words them.
TextPair ToolErrorText(std::uint8_t number);

class StepActions {
 public:
  // Runs TestStatusFlag with the mask on the selected key and gives the
  // error number it left: 5 set, 6 not set, anything else a failure.
  using StatusFlagTest = std::function<std::uint8_t(std::uint16_t mask)>;

  StepActions(WorkingConfig& config, WizardRun& run, ErrorNumber& last_error, UserDialog& dialog,
              StatusFlagTest test_status_flag, const PasswordCodePage& code_page);

  // True when the wizard may go on.
  bool Run(StepAction action, WizardMode mode, const PageValues& pages);

 private:
  bool VidPwd(WizardMode mode, const PageValues& pages);
  bool VidPwdManual(const PageValues& pages);
  bool NewPassword(WizardMode mode, const PageValues& pages, bool developer);
  bool KeyHolds(std::uint16_t mask, const TextPair& question);
  bool ProductId(WizardMode mode, const PageValues& pages);
  bool MainKey(WizardMode mode, const PageValues& pages);
  bool LoadFile(const PageValues& pages);
  bool FilePwd(WizardMode mode, const PageValues& pages);
  bool FileModify(const PageValues& pages);
  bool FileSuper(const PageValues& pages);
  bool FileOperator(const PageValues& pages);
  bool SaveFile(WizardMode mode, const PageValues& pages);
  bool VidIsEmpty() const;
  bool Refuse(const TextPair& text);

  WorkingConfig& config_;
  WizardRun& run_;
  ErrorNumber& last_error_;
  UserDialog& dialog_;
  StatusFlagTest test_status_flag_;
  const PasswordCodePage& code_page_;
};

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
// The reset and enable dialog without widgets: a press of Reset Device or
// Enable Device sends the command with the vendor code and password typed
// into the dialog. They never pass through the working configuration, so
// the wizard's credentials stay as they were, and a file opened with
// operator rights cannot lend its hidden administrator password. The dialog
// may close without a question only once the key is no longer disabled.
#pragma once

#include "dedi/device_registry.h"
#include "keywright/password_code_page.h"
#include "keywright/step_actions.h"

namespace keywright {

enum class ResetEnableCommand { Reset, Enable };

class ResetEnable {
 public:
  ResetEnable(dedi::TclsHID& core, UserDialog& dialog, const PasswordCodePage& code_page)
      : core_(core), dialog_(dialog), code_page_(code_page) {}

  // The masked vendor code box and the password box as typed. A reset is
  // confirmed first (No sends nothing). True when the command succeeded and
  // the dialog closes.
  bool Press(ResetEnableCommand command, std::u16string_view vid_box, std::u16string_view password_box);

  // Asked on every close: true when the dialog may close. While the selected
  // key is still disabled the administrator is asked first.
  bool MayLeave();

 private:
  dedi::TclsHID& core_;
  UserDialog& dialog_;
  const PasswordCodePage& code_page_;
};

}  // namespace keywright

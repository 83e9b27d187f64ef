// SPDX-License-Identifier: Apache-2.0
// Texts one wizard run collects besides the working configuration; a mode
// start empties them.
#pragma once

#include <QString>

#include <string>

namespace keywright {

struct WizardRun {
  std::u16string PlainAdminPWD;    // as typed, to forbid equal passwords
  std::u16string PlainDevPWD;
  std::u16string FileSuperPWD;     // passwords of the file to be saved
  std::u16string FileOperatorPWD;
  QString LoadedFileName;          // configuration file opened in this run

  void Clear() { *this = WizardRun{}; }
};

}  // namespace keywright

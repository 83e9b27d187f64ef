// SPDX-License-Identifier: Apache-2.0
// Starts the wizard window: the program's way when no sub-command is given.
#pragma once

#include "keywright/startup_settings.h"

namespace keywright::gui {

// Runs the window until it closes; the exit status of the program.
int RunWizardWindow(int& argc, char** argv, const StartupSettings& settings);

// A window needs a display: false, with nothing started, when there is none.
bool DisplayAvailable();

}  // namespace keywright::gui

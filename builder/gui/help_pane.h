// SPDX-License-Identifier: Apache-2.0
// The help pane along the bottom of the window: the help page of the frame
// on show, in the language of the run.
#pragma once

#include <QFrame>
#include <QString>

#include "keywright/action_flow.h"

class QTextBrowser;

namespace keywright::gui {

class HelpPane : public QFrame {
  Q_OBJECT

 public:
  HelpPane(QString help_folder, bool farsi, QWidget* parent = nullptr);

  // Every frame change navigates, whether the pane is open or not; the
  // chart frame has no page and leaves the pane where it is.
  void BrowseHelp(FrameType FrameNumber);

  QTextBrowser* browser() const { return wbrHelp_; }

 private:
  QString help_folder_;
  bool farsi_;
  QTextBrowser* wbrHelp_;
};

// help.html beside the program, else the installed share folder.
QString DefaultHelpFolder();

}  // namespace keywright::gui

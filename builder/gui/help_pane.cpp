// SPDX-License-Identifier: Apache-2.0
#include "help_pane.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "keywright/frame_texts.h"
#include "named.h"

namespace keywright::gui {

// The help folder and the language are fixed at construction; every later page comes from them.
HelpPane::HelpPane(QString help_folder, bool farsi, QWidget* parent)
    : QFrame(parent), help_folder_(std::move(help_folder)), farsi_(farsi) {
  setObjectName(QStringLiteral("pnlWeb"));
  setFrameShape(QFrame::NoFrame);
  wbrHelp_ = Named<QTextBrowser>("wbrHelp", this);
  // Help pages link to each other only; nothing leaves the pane.
  wbrHelp_->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 2);
  layout->addWidget(wbrHelp_);
}

void HelpPane::BrowseHelp(FrameType FrameNumber) {
  const auto path = HelpPagePath(help_folder_, FrameNumber, farsi_);
  // No path means the frame has no help page, so the pane keeps showing its current page.
  if (!path) return;
  if (!QFileInfo::exists(*path)) {
    // A missing page only shows as such; the wizard goes on.
    wbrHelp_->setHtml(QStringLiteral("<p>%1</p>").arg(QDir::toNativeSeparators(*path).toHtmlEscaped()));
    return;
  }
  wbrHelp_->setSource(QUrl::fromLocalFile(*path));
}

// The help is a folder named help.html; the one beside the program is used only if it exists as a
// folder. Otherwise the share path relative to the program's folder is returned unchecked; for
// /opt/kw/bin that is /opt/kw/bin/../share/keywright/help.html.
QString DefaultHelpFolder() {
  const QDir program(QCoreApplication::applicationDirPath());
  const QString beside = program.filePath(QStringLiteral("help.html"));
  if (QFileInfo(beside).isDir()) return beside;
  return program.filePath(QStringLiteral("../share/keywright/help.html"));
}

}  // namespace keywright::gui

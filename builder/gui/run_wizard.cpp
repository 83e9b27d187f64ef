// SPDX-License-Identifier: Apache-2.0
#include "run_wizard.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>

#include "dedi/device_registry.h"
#include "help_pane.h"
#include "tfrm_main.h"

namespace keywright::gui {

bool DisplayAvailable() {
  // Any one of the three variables set to a non-empty value counts as a display; an explicit
  // platform choice counts as well.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int RunWizardWindow(int& argc, char** argv, const StartupSettings& settings) {
  // The application object lives on this stack frame, so the window, the translator and the core
  // all go when this function returns.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("keywright"));
  QApplication::setLayoutDirection(settings.farsi ? Qt::RightToLeft : Qt::LeftToRight);
  // Qt's own texts (file dialogs, edit menus) in Farsi too.
  QTranslator qt_texts;
  // If the Farsi Qt translation cannot be loaded, Qt's own texts stay in English and the run goes
  // on.
  if (settings.farsi && qt_texts.load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_texts);

  // The window is handed a factory that builds the Tool variant core over the default HID
  // controller, not a ready core.
  TfrmMain window(
      [] {
        dedi::CoreOptions options;
        options.variant = dedi::CoreVariant::Tool;
        return std::make_unique<dedi::TclsHID>(dedi::make_default_hid_controller(), options);
      },
      settings, DefaultHelpFolder());
  window.show();
  // Returns the status that ends the event loop, which becomes the program's exit status.
  return QApplication::exec();
}

}  // namespace keywright::gui

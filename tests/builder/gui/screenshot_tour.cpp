// SPDX-License-Identifier: Apache-2.0
// Walks the wizard through every frame in one language over in-process
// virtual keys and saves a picture of each: the screenshots of the README
// and docs/screenshots (scripts/screenshots.sh runs it under Xvfb). What
// the layout checks find wrong in a picture is reported, and the tour fails.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QInputDialog>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <iostream>

#include "layout_checks.h"
#include "modal_script.h"
#include "virtual_keys.h"
#include "window_driver.h"

using namespace keywright;
using namespace keywright::gui;
using namespace keywright::gui::testing;

namespace {

// Runs the tour against one window. It holds the window's WindowDriver and the ModalScript owned
// by main, names each picture with a running number, and gathers the faults that ButtonFaults
// finds in each picture.
class Tour {
 public:
  // The out argument is the folder for the pictures, and prefix starts every file name; main
  // passes "fa" or "en".
  Tour(TfrmMain& window, ModalScript& script, QString out, QString prefix)
      : drive_(window), script_(script), out_(std::move(out)), prefix_(std::move(prefix)) {}

  // A modal window is pictured from inside its own step, without waiting for the script.
  void shot(const QString& name, QWidget* widget = nullptr) {
    // A widget passed in belongs to the script step that is running now, so settle() would wait on
    // that same step. Only a short pause lets the widget paint.
    if (widget) {
      QTest::qWait(80);
    } else {
      settle();
    }
    QWidget* target = widget ? widget : &drive_.window();
    // count_ is raised before use, so the first picture is 01. For example, the third picture
    // "Home" in English becomes "en-03-Home.png". The two-digit, zero-padded number keeps the
    // files in tour order up to 99.
    const QString path = QDir(out_).filePath(QStringLiteral("%1-%2-%3.png").arg(prefix_).arg(++count_, 2, 10, QLatin1Char('0')).arg(name));
    // A picture that cannot be saved is only reported, and the tour goes on.
    if (!target->grab().save(path)) std::cerr << "cannot save " << path.toStdString() << '\n';
    // Each fault is prefixed with the picture's file name, so the report points to the image that
    // shows it.
    for (const QString& fault : ButtonFaults(target)) faults_ << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), fault);
  }
  // What the pictures show that the layout checks find wrong.
  QStringList& faults() { return faults_; }
  // Waits 80 ms for the window to repaint, then up to 5 s for the script to use up its queued
  // modal steps. A timeout is only printed; the pictures after it may show a window still waiting.
  void settle() {
    QTest::qWait(80);
    if (!QTest::qWaitFor([this] { return script_.done(); }, 5000)) std::cerr << "a modal window did not come after picture " << count_ << "\n";
  }
  WindowDriver& drive() { return drive_; }
  void next() {
    drive_.next();
    settle();
  }
  // The box must be queued before next(), because it opens while next() is running.
  void nextAnswering(const QString& box, QMessageBox::StandardButton answer = QMessageBox::Ok) {
    script_.expectBox(box, answer);
    next();
  }
  // Only the copy of the browse button in the current language is shown, so that copy is the one
  // clicked. The path is queued first, so the file dialog is answered with it.
  void browse(const char* frame, const QString& path) {
    script_.expectFile(path);
    const char* button = drive_.window().farsi() ? "btnBrowseFa" : "btnBrowseEn";
    drive_.click(drive_.in<QPushButton>(frame, button));
    settle();
  }

 private:
  // The driver is held by value and built from the window given to the constructor.
  WindowDriver drive_;
  // This is a reference: main owns the script, and the script outlives the tour.
  ModalScript& script_;
  QString out_;
  QString prefix_;
  // Counts the pictures taken so far; it numbers the files and names the last picture before a
  // timeout in settle().
  int count_ = 0;
  // Collects the faults of every picture; main removes duplicates before reporting them.
  QStringList faults_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Saves a screenshot of every keywright frame in one language."));
  parser.addHelpOption();
  // Any value other than "en" counts as Farsi (see the comparison below), so "--lang de" also
  // gives a Farsi tour.
  parser.addOption({QStringLiteral("lang"), QStringLiteral("fa or en"), QStringLiteral("lang"), QStringLiteral("fa")});
  parser.addOption({QStringLiteral("out"), QStringLiteral("folder for the pictures"), QStringLiteral("folder"),
                    QStringLiteral(".")});
  parser.process(app);
  const bool farsi = parser.value(QStringLiteral("lang")) != QStringLiteral("en");
  QApplication::setLayoutDirection(farsi ? Qt::RightToLeft : Qt::LeftToRight);
  QTranslator qt_texts;
  // Qt's own dialog texts are translated only for Farsi. If the translation file cannot be loaded,
  // those texts stay in English and the tour still runs.
  if (farsi && qt_texts.load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_texts);
  // Creates the output folder, including any missing parents, before the first save.
  QDir().mkpath(parser.value(QStringLiteral("out")));

  // Two keys are plugged. The first has a product name and is the key with a permission table; the
  // second, plugged without one, is used later for the step-by-step pages.
  InProcessKeys keys;
  keys.plug(u"0A1B2C3D", u"Tarsk HID Dedi with Data");
  keys.plug(u"1F2E3D4C");
  QTemporaryDir files;
  // The file lives in the temporary folder, which is deleted when `files` goes out of scope at the
  // end of main.
  const QString tlc = files.filePath(QStringLiteral("box.tlc"));

  StartupSettings settings;
  settings.farsi = farsi;
  // The window gets its keys from the in-process factory, so it sees only the two keys plugged
  // above.
  TfrmMain window(keys.factory(), settings, QStringLiteral(KEYWRIGHT_HELP_FOLDER));
  window.show();
  ModalScript script;
  // The file prefix follows the chosen language, so an English and a Farsi tour can share one
  // folder.
  Tour tour(window, script, parser.value(QStringLiteral("out")), farsi ? QStringLiteral("fa") : QStringLiteral("en"));
  WindowDriver& d = tour.drive();

  // Clicks whichever of the two label copies belongs to the current language; only that copy is
  // visible.
  const auto label = [&](const char* frame, const char* en, const char* fa) {
    QTest::mouseClick(d.in<QLabel>(frame, farsi ? fa : en), Qt::LeftButton);
  };
  // Unlike label, this lambda settles after clicking, because the button may open a modal window.
  const auto button = [&](const char* frame, const char* en, const char* fa) {
    d.click(d.in<QAbstractButton>(frame, farsi ? fa : en));
    tour.settle();
  };
  // Both boxes get the same text, so the page's two entries match and Next can go on.
  const auto passwords = [&](const QString& text) {
    d.type(d.in<QLineEdit>("TfrPassword", "txtPWD1"), text);
    d.type(d.in<QLineEdit>("TfrPassword", "txtPWD2"), text);
  };

  // Selects the first key, the one with a permission table, for the configuration pages.
  d.chooseKey(0, 2);
  QTest::qWait(farsi ? 900 : 100);  // the Farsi help pane slides open
  tour.shot(QStringLiteral("Start"));
  // The device list is checked once, on the start picture, where it is fully laid out.
  tour.faults() << DeviceListFaults(Child<QComboBox>(&window, "cbxDevices"), farsi);

  // Creating a file walks every page of the configuration.
  d.click(Child<QPushButton>(&window, "sbtHome"));
  // Choosing create mode directly picks the full path through every configuration page.
  d.in<QRadioButton>("TfrFirstPage", "rdoCreateTLC")->setChecked(true);
  tour.shot(QStringLiteral("Home"));
  tour.next();
  label("TfrVIDPWD", "lblEn1", "lblFa1");
  tour.shot(QStringLiteral("VIDPWD"));
  tour.next();
  passwords(QStringLiteral("admin-1"));
  tour.shot(QStringLiteral("AdminPWD"));
  tour.next();
  passwords(QStringLiteral("dev-1"));
  tour.shot(QStringLiteral("DevPWD"));
  tour.next();
  d.type(d.in<QLineEdit>("TfrProduct", "medPID"), QStringLiteral("7.8.9.10"));
  tour.shot(QStringLiteral("ProductID"));
  tour.next();
  button("TfrAESKey", "btnRndEn", "btnRndFa");
  tour.shot(QStringLiteral("MainAES"));
  tour.next();
  // Queued before the Fill click. The prompt is pictured from inside its own step, then answered
  // "#65", the same input that the window test uses to fill every byte with 41 hex.
  script.expect([&](QWidget* prompt) {
    tour.shot(QStringLiteral("Fill"), prompt);
    static_cast<QInputDialog*>(prompt)->setTextValue(QStringLiteral("#65"));
    static_cast<QInputDialog*>(prompt)->accept();
  });
  // The prompt is modal, so settle() waits until the step above has accepted it.
  d.click(d.in<QAbstractButton>("TfrData", "sbtFill"));
  tour.settle();
  tour.shot(QStringLiteral("Data-String"));
  // Tab 0 is the hex grid; the string view was the tab shown in the previous picture.
  d.in<QTabWidget>("TfrData", "pgcData")->setCurrentIndex(0);
  tour.shot(QStringLiteral("Data-Hex"));
  tour.next();
  // These indexes only vary the choices in the picture; the values they stand for come from the
  // combo lists.
  d.in<QComboBox>("TfrDataPerm", "cbxSize1")->setCurrentIndex(3);
  d.in<QComboBox>("TfrDataPerm", "cbxReader1")->setCurrentIndex(1);
  d.in<QComboBox>("TfrDataPerm", "cbxSize2")->setCurrentIndex(2);
  tour.shot(QStringLiteral("EAT"));
  d.click(d.in<QAbstractButton>("TfrDataPerm", "btnChartshow"));
  tour.shot(QStringLiteral("EATChart"));
  // Returns from the chart to the permission page, so the next step continues from there.
  d.click(d.in<QAbstractButton>("TfrChartShow", "sbtBack"));
  tour.next();
  passwords(QStringLiteral("super"));
  tour.shot(QStringLiteral("Supervisor"));
  tour.next();
  passwords(QStringLiteral("operator"));
  tour.shot(QStringLiteral("Operator"));
  tour.next();
  tour.browse("TfrSaveFile", tlc);
  tour.shot(QStringLiteral("SaveFile"));
  // Saving the file raises a message box, which is answered Ok.
  tour.nextAnswering(QString());
  tour.shot(QStringLiteral("TLCcreate"));

  // Modifying it: open with the supervisor password, on to the save options.
  window.findChild<QAction*>(QStringLiteral("mnuProcedure2"))->trigger();
  // Opens the file just written in the create pass, so this step depends on that save having
  // worked.
  tour.browse("TfrOpenFile", tlc);
  tour.shot(QStringLiteral("OpenFile"));
  tour.next();
  d.type(d.in<QLineEdit>("TfrFilePassword", "txtFilePWD"), QStringLiteral("super"));
  tour.shot(QStringLiteral("FilePWD"));
  // The password check raises a box, answered Ok.
  tour.nextAnswering(QString());
  // Seven Next steps reach the final page of the modify path; each one settles before the next.
  for (int page = 0; page < 7; ++page) tour.next();
  tour.shot(QStringLiteral("FileModify"));

  // Programming keys from it with the operator password.
  window.findChild<QAction*>(QStringLiteral("mnuProcedure3"))->trigger();
  // The same file again, now for programming keys.
  tour.browse("TfrOpenFile", tlc);
  tour.next();
  d.type(d.in<QLineEdit>("TfrFilePassword", "txtFilePWD"), QStringLiteral("operator"));
  tour.shot(QStringLiteral("FilePWD-Operator"));
  tour.nextAnswering(QString());
  tour.shot(QStringLiteral("Write"));

  // Step by step on the key without a permission table.
  d.chooseKey(1, 2);
  window.findChild<QAction*>(QStringLiteral("mnuProcedure4"))->trigger();
  label("TfrVIDPWD", "lblEn1", "lblFa1");
  tour.next();
  passwords(QStringLiteral("admin-1"));
  tour.shot(QStringLiteral("AdminPWD-Manual"));
  // Each of the three pages that write to the key at once asks first, and each is answered Yes.
  for (int page = 0; page < 3; ++page) tour.nextAnswering(QString(), QMessageBox::Yes);
  tour.shot(QStringLiteral("MainAES-Manual"));
  tour.nextAnswering(QString(), QMessageBox::Yes);
  tour.shot(QStringLiteral("Data-Manual"));
  tour.next();
  tour.shot(QStringLiteral("EAT-NoTable"));
  tour.next();
  tour.shot(QStringLiteral("Manual"));

  // The reset and enable dialog and a message box.
  script.expect([&](QWidget* dialog) {
    tour.shot(QStringLiteral("ResetEnable"), dialog);
    static_cast<QDialog*>(dialog)->reject();
  });
  // The queued step runs when the dialog opens; settle() then waits for it to finish.
  window.findChild<QAction*>(QStringLiteral("mnuResetEnable"))->trigger();
  tour.settle();
  // A message in the language: the empty vendor code refused.
  window.findChild<QAction*>(QStringLiteral("mnuProcedure1"))->trigger();
  d.type(d.in<QLineEdit>("TfrVIDPWD", "medVID"), QStringLiteral("0.0.0.0"));
  // The refusal box is pictured and closed with Ok from inside its own step.
  script.expect([&](QWidget* box) {
    tour.shot(QStringLiteral("Message"), box);
    static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
  });
  // Next submits the vendor code and so raises the box queued above.
  tour.next();

  // Script failures are printed before the layout faults. Both kinds make the exit code 1.
  for (const QString& failure : script.failures()) std::cerr << failure.toStdString() << '\n';
  // The same fault can be found in several pictures of the same window, so duplicates are removed
  // before reporting.
  tour.faults().removeDuplicates();
  for (const QString& fault : tour.faults()) std::cerr << "layout: " << fault.toStdString() << '\n';
  return script.failures().isEmpty() && tour.faults().isEmpty() ? 0 : 1;
}

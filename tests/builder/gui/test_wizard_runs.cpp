// SPDX-License-Identifier: Apache-2.0
// Every wizard mode end to end, in English and in Farsi, against virtual
// keys served by the dedi-emulator daemon: creating a file, modifying it,
// programming a key from it (a second press while that runs, what the page
// and the status show, a key disabled before or during the run), the manual
// mode's Set and Clear on a key, and passwords typed on a Persian keyboard.
#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

#include "dedi/errors.h"
#include "dotted_edit.h"
#include "hang_watch.h"
#include "keywright/dotted_text.h"
#include "latin_password.h"
#include "keywright/working_config.h"
#include "modal_script.h"
#include "qt_text.h"
#include "tfr_data.h"
#include "tfr_vidpwd.h"
#include "tfr_write_device.h"
#include "virtual_keys.h"
#include "window_driver.h"

namespace keywright::gui::testing {

namespace {

// Serial of the key served without a permission table; init gives the second serial the "with
// Data" product, and the tests expect only that key to take a permission table and size code 5.
const QString kPlainKey = QStringLiteral("0A1B2C3D");
const QString kTableKey = QStringLiteral("0B1B2C3D");

// Chooses the Farsi or the English literal by the data row, so each expected text is written once
// per language beside its twin.
QString Text(bool farsi, const char16_t* fa, const char16_t* en) { return Pick(farsi, fa, en); }

}  // namespace

// Qt Test calls init before and cleanup after every test function and every data row, so each run
// starts with a new daemon whose two keys are fresh, while files_ lasts as long as the test
// object.
class WizardRunsTest : public QObject {
  Q_OBJECT

 private:
  // The language is fixed when the window is built, through StartupSettings. The wait for
  // activation matters because QTest key and mouse events go to the active window; a slow window
  // manager only produces a warning here, and the steps that follow fail visibly instead.
  std::unique_ptr<TfrmMain> makeWindow(bool farsi) {
    StartupSettings settings;
    settings.farsi = farsi;
    auto window = std::make_unique<TfrmMain>(daemon_->factory(), settings, QStringLiteral(KEYWRIGHT_HELP_FOLDER));
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    return window;
  }
  // Asks the daemon for one key's state as JSON. Output that does not parse gives an empty object,
  // so the field checks that follow fail rather than read garbage.
  QJsonObject keyState(const QString& serial) {
    return QJsonDocument::fromJson(daemon_->control({QStringLiteral("state"), serial, QStringLiteral("--json")}).toUtf8())
        .object();
  }
  // A file as the create mode writes it: supervisor "super", operator "operator".
  QString savedFile() {
    // Builds the file through WorkingConfig directly rather than through the wizard, so the modify
    // and program tests do not depend on createFile. The current password stays empty, which the
    // program test later relies on.
    StandaloneErrorNumber error;
    WorkingConfig config(error);
    config.SetVID(u"10.20.30.40");
    config.SetCurrPWD(LatinPassword(u""));
    config.SetAdminPWD(LatinPassword(u"admin-1"));
    config.SetDevPWD(LatinPassword(u"dev-1"));
    config.SetPID(u"7.8.9.10");
    config.SetMainKEY(u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16");
    config.SetEAT(u"5.1.2.4.0.0.6.2.1.4.2.2.9.1.1");
    std::u16string data;
    // 400 repetitions of "5A", which is 800 hex characters; the tests that program a key check
    // that the key's memory starts with this pattern.
    for (int i = 0; i < 400; ++i) data += u"5A";
    config.SetDataHEXStr(data);
    // Every call writes the same box.tlc; each test that uses it calls it once, after init has
    // made a new daemon.
    const QString path = files_.filePath(QStringLiteral("box.tlc"));
    // A failed save only warns; the open steps that follow then fail on their own checks.
    if (!config.SaveConfigFile(path, u"super", u"operator")) qWarning("the file could not be saved");
    return path;
  }
  // The file dialog's answer is queued before the click, because the click is what opens the
  // dialog. The Browse button's name differs by the window's language.
  void browse(WindowDriver& d, ModalScript& script, const char* frame, const QString& path) {
    script.expectFile(path);
    d.click(d.in<QAbstractButton>(frame, d.window().farsi() ? "btnBrowseFa" : "btnBrowseEn"));
  }
  // Alt+3: `path` opened with `password` (the box naming the access level
  // answered), on to the write page.
  void openForWriting(WindowDriver& d, ModalScript& script, const QString& path, const QString& password,
                      const QString& opened_box) {
    trigger(d.window(), "mnuProcedure3");
    browse(d, script, "TfrOpenFile", path);
    // The filename field is filled only after the dialog closes, so the check retries until the
    // event loop has run.
    QTRY_VERIFY(!d.in<QLineEdit>("TfrOpenFile", "txtFilename")->text().isEmpty());
    d.next();
    d.type(d.in<QLineEdit>("TfrFilePassword", "txtFilePWD"), password);
    // The access-level box appears on the next press, so it is expected before d.next().
    script.expectBox(opened_box);
    d.next();
  }
  // Fills the entry and the confirmation field with the same text, as the password pages ask for
  // both.
  static void passwords(WindowDriver& d, const QString& text) {
    d.type(d.in<QLineEdit>("TfrPassword", "txtPWD1"), text);
    d.type(d.in<QLineEdit>("TfrPassword", "txtPWD2"), text);
  }
  // Finds the menu action by object name and triggers it, as its shortcut would.
  static void trigger(TfrmMain& window, const char* action) {
    window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
  }
  // Waits up to 10 seconds for every queued modal to be handled, prints each recorded failure, and
  // is true only when the script is done without failures. The same script is checked several
  // times within a test.
  static bool passed(const ModalScript& script) {
    if (!QTest::qWaitFor([&] { return script.done(); }, 10000)) qWarning("a modal window did not come");
    for (const QString& failure : script.failures()) qWarning("%s", qPrintable(failure));
    return script.done() && script.failures().isEmpty();
  }

  // Replaced by init before each test run and reset by cleanup after it.
  std::unique_ptr<EmulatorDaemon> daemon_;
  // Holds every file the tests save or open; it is removed with the test object.
  QTemporaryDir files_;

 private slots:
  void init() {
    daemon_ = std::make_unique<EmulatorDaemon>(
        QStringList{kPlainKey, kTableKey + QStringLiteral(",product=Tarsk HID Dedi with Data")});
    // Every test talks to this daemon, so a daemon that did not start fails each test at once.
    QVERIFY(daemon_->started());
  }
  // Stops the daemon before the next run builds its own.
  void cleanup() { daemon_.reset(); }

  // Two rows, English and Farsi, shared by the four language-driven tests through their _data
  // slots.
  void languages_data() {
    QTest::addColumn<bool>("farsi");
    QTest::addRow("English") << false;
    QTest::addRow("Farsi") << true;
  }

  void createFile_data() { languages_data(); }
  void createFile();
  void modifyFile_data() { languages_data(); }
  void modifyFile();
  void programFromFile_data() { languages_data(); }
  void programFromFile();
  void manualSetAndClear_data() { languages_data(); }
  void manualSetAndClear();
  void secondPressWhileProgramming();
  void writePageStatus();
  void disabledKeyRun_data();
  void disabledKeyRun();
  void farsiPasswords();
};

// Walks the create mode through all 11 levels, then reopens the saved file with WorkingConfig and
// compares each setting with what was entered on the pages.
void WizardRunsTest::createFile() {
  QFETCH(bool, farsi);
  auto window = makeWindow(farsi);
  WindowDriver d(*window);
  ModalScript script;
  const QString path = files_.filePath(farsi ? QStringLiteral("created-fa.tlc") : QStringLiteral("created-en.tlc"));

  // Starts from the home page, whose radio buttons choose the mode.
  d.click(Child<QPushButton>(window.get(), "sbtHome"));
  d.in<QRadioButton>("TfrFirstPage", "rdoCreateTLC")->setChecked(true);
  d.next();
  QCOMPARE(d.levels(), Text(farsi, u"مرحله 1 از 11", u"Level 1 of 11"));
  // Clicking this label fills in the preset vendor code; the saved file is later expected to hold
  // 10.20.30.40.
  QTest::mouseClick(d.in<QLabel>("TfrVIDPWD", farsi ? "lblFa1" : "lblEn1"), Qt::LeftButton);  // the preset vendor code
  d.next();
  passwords(d, QStringLiteral("admin-1"));
  d.next();
  // The developer page is given the administrator's password on purpose: the wizard must refuse it
  // with a box and keep the developer page, as the next check shows.
  passwords(d, QStringLiteral("admin-1"));
  script.expectBox(Text(farsi, u"گذرواژه مديريت و برنامهنویس نمي تواند يكي باشد",
                        u"Administrator and Developer passwords can not be equal."));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_DevPWD);
  passwords(d, QStringLiteral("dev-1"));
  d.next();
  d.type(d.in<QLineEdit>("TfrProduct", "medPID"), QStringLiteral("7.8.9.10"));
  d.next();
  // A random key is drawn here, so the test reads it back from the field without blanks and later
  // compares it with the file's MainKEY.
  d.click(d.in<QAbstractButton>("TfrAESKey", farsi ? "btnRndFa" : "btnRndEn"));
  const std::u16string key = WithoutBlanks(d.in<DottedEdit>("TfrAESKey", "medKey")->masked());
  d.next();
  // The fill button asks for a value; the answer #90 becomes the data checked below as 5A5A5A,
  // 0x5A being 90.
  script.expectInput(QStringLiteral("#90"));
  d.click(d.in<QAbstractButton>("TfrData", "sbtFill"));
  d.next();
  // Picking the second entry in both combo boxes of part 1 changes the file's EAT from the default
  // one; the expected string is checked after the save.
  d.in<QComboBox>("TfrDataPerm", "cbxSize1")->setCurrentIndex(1);
  d.in<QComboBox>("TfrDataPerm", "cbxReader1")->setCurrentIndex(1);
  QCOMPARE(d.in<QLabel>("TfrDataPerm", farsi ? "lblPosF1" : "lblPosE1")->text(), QStringLiteral("32"));
  d.next();
  // These two pages set the file's own access passwords: the supervisor password "super" and the
  // operator password "operator".
  passwords(d, QStringLiteral("super"));
  d.next();
  passwords(d, QStringLiteral("operator"));
  d.next();
  browse(d, script, "TfrSaveFile", path);
  // On timeout the script's failures are printed, so a dialog that was refused or never answered
  // shows its reason.
  QTRY_VERIFY2(!d.in<QLineEdit>("TfrSaveFile", "txtFilename")->text().isEmpty(),
               qPrintable(script.failures().join(QLatin1Char('\n'))));
  script.expectBox(Text(farsi, u"فايل ذخيره شد", u"File has been saved"));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_TLCcreateFINE);
  QCOMPARE(d.levels(), Text(farsi, u"مرحله 11 از 11", u"Level 11 of 11"));
  // A press on the finish page returns to home, whose level counter reads 1 of 1.
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Home);
  QCOMPARE(d.levels(), Text(farsi, u"مرحله 1 از 1", u"Level 1 of 1"));
  QVERIFY(passed(script));

  StandaloneErrorNumber error;
  WorkingConfig saved(error);
  // Reopening with each password proves that the file keeps both access levels: "super" gives
  // kSupervisor and "operator" gives kOperator.
  QCOMPARE(saved.OpenConfigFile(path, u"super"), open_status::kSupervisor);
  QCOMPARE(saved.VID(), std::u16string(u"10.20.30.40"));
  // Passwords are stored as dotted bytes, so they are turned back into text through the Latin code
  // page before comparing.
  QCOMPARE(DottedToPassword(saved.AdminPWD(), LatinCodePage()), std::u16string(u"admin-1"));
  QCOMPARE(DottedToPassword(saved.DevPWD(), LatinCodePage()), std::u16string(u"dev-1"));
  QCOMPARE(saved.PID(), std::u16string(u"7.8.9.10"));
  QCOMPARE(saved.MainKEY(), key);
  QCOMPARE(saved.EAT(), std::u16string(u"5.1.2.4.2.2.4.2.2.4.2.2.4.2.2"));
  QCOMPARE(saved.DataHEXStr().substr(0, 6), std::u16string(u"5A5A5A"));
  QCOMPARE(saved.OpenConfigFile(path, u"operator"), open_status::kOperator);
}

// Opens a saved file in modify mode, checks that operator access is refused and supervisor access
// allowed, changes the product ID and overwrites the file.
void WizardRunsTest::modifyFile() {
  QFETCH(bool, farsi);
  const QString path = savedFile();
  auto window = makeWindow(farsi);
  WindowDriver d(*window);
  ModalScript script;

  trigger(*window, "mnuProcedure2");  // Alt+2
  browse(d, script, "TfrOpenFile", path);
  QTRY_VERIFY(!d.in<QLineEdit>("TfrOpenFile", "txtFilename")->text().isEmpty());
  d.next();
  d.type(d.in<QLineEdit>("TfrFilePassword", "txtFilePWD"), QStringLiteral("operator"));
  // Operator access cannot modify the file: after this box the wizard stays on the file password
  // page, as the next check shows.
  script.expectBox(Text(farsi, u"فايل با سطح دسترسي اپراتور برنامه ريزي باز شده و قابل تغيير نيست",
                        u"File has been openned by Operator access level and could not be modify"));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_FilePWD);
  d.type(d.in<QLineEdit>("TfrFilePassword", "txtFilePWD"), QStringLiteral("super"));
  script.expectBox(Text(farsi, u"فايل با سطح دسترسي سرپرست باز شد", u"File has been opened by supervisor access level"));
  d.next();
  // The pages show the file's settings.
  QCOMPARE(d.in<DottedEdit>("TfrVIDPWD", "medVID")->masked(), std::u16string(u"10 .20 .30 .40 "));
  d.next();
  QCOMPARE(d.in<QLineEdit>("TfrPassword", "txtPWD1")->text(), QStringLiteral("admin-1"));
  // Two presses pass the administrator and developer pages unchanged.
  d.next();
  d.next();
  d.type(d.in<QLineEdit>("TfrProduct", "medPID"), QStringLiteral("11.12.13.14"));
  // Four more pages unchanged lead to the save-mode page.
  for (int page = 0; page < 4; ++page) d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_FileModify);
  // Over the opened file, with its passwords.
  d.in<QRadioButton>("TfrSaveMode", "rdoOverwrite")->setChecked(true);
  // Overwriting while keeping the file's passwords is what lets "super" open the result below.
  d.in<QAbstractButton>("TfrSaveMode", "chkProtectPWD")->setChecked(true);
  // Overwriting asks first; Yes lets the save go on, and the saved box follows.
  script.expectBox(Text(farsi, u"تنظيمات روي فايل قبلي نوشته خواهد شد. آيا از انجام اين كار مطمئنيد؟",
                        u"Configuration will overwrite on old file. Are you sure to continue?"),
                   QMessageBox::Yes);
  script.expectBox(Text(farsi, u"فايل ذخيره شد", u"File has been saved"));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_TLCmodifyFINE);
  QCOMPARE(d.levels(), Text(farsi, u"مرحله 11 از 11", u"Level 11 of 11"));
  QVERIFY(passed(script));

  StandaloneErrorNumber error;
  WorkingConfig saved(error);
  QCOMPARE(saved.OpenConfigFile(path, u"super"), open_status::kSupervisor);
  QCOMPARE(saved.PID(), std::u16string(u"11.12.13.14"));
  QCOMPARE(DottedToPassword(saved.AdminPWD(), LatinCodePage()), std::u16string(u"admin-1"));
}

// Programs both keys from a saved file with operator access, checks what each key holds
// afterwards, then shows that a key already programmed refuses the file's empty current password.
void WizardRunsTest::programFromFile() {
  QFETCH(bool, farsi);
  const QString path = savedFile();
  auto window = makeWindow(farsi);
  WindowDriver d(*window);
  ModalScript script;

  trigger(*window, "mnuProcedure3");  // Alt+3
  // Alt+3 has three wizard levels: open the file, give its password, then the write page with its
  // own counter of 7 steps.
  QCOMPARE(d.levels(), Text(farsi, u"مرحله 1 از 3", u"Level 1 of 3"));
  browse(d, script, "TfrOpenFile", path);
  QTRY_VERIFY(!d.in<QLineEdit>("TfrOpenFile", "txtFilename")->text().isEmpty());
  d.next();
  // The password page shows the operator label in this mode.
  QVERIFY(d.in<QLabel>("TfrFilePassword", "lblOperator")->isVisible());
  d.type(d.in<QLineEdit>("TfrFilePassword", "txtFilePWD"), QStringLiteral("operator"));
  script.expectBox(Text(farsi, u"فايل با سطح دسترسي اپراتور برنامه ريزي باز شد", u"File has been opened by Operator access level"));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Write);
  QCOMPARE(d.in<QLabel>("TfrWriteDevice", "lblLevel")->text(), Text(farsi, u"مرحله 0 از 7", u"Level 0 of 7"));

  // Both keys of a batch, one after the other; the one with a table gets it.
  for (const auto& [index, serial] : {std::pair{0, kPlainKey}, std::pair{1, kTableKey}}) {
    // Each key is chosen in turn on the same page; each run must end with the finished box before
    // the daemon is asked about the key.
    QVERIFY(d.chooseKey(index, 2));
    script.expectBox(Text(farsi, u"برنامه ريزي به پايان رسيد", u"Writing device finished."));
    d.click(d.in<QAbstractButton>("TfrWriteDevice", "btnWrite"));
    QVERIFY(passed(script));
    const QJsonObject state = keyState(serial);
    QCOMPARE(state[QStringLiteral("admin_password")].toString(), QStringLiteral("set"));
    QCOMPARE(state[QStringLiteral("developer_password")].toString(), QStringLiteral("set"));
    QCOMPARE(state[QStringLiteral("main_key")].toString(), QStringLiteral("set"));
    QVERIFY(state[QStringLiteral("memory")].toString().startsWith(QStringLiteral("5A5A5A5A")));
    const QJsonObject part1 = state[QStringLiteral("permissions")].toArray().at(0).toObject();
    // The key served with a permission table is expected to report size code 5, the other key 4.
    QCOMPARE(part1[QStringLiteral("size_code")].toInt(), serial == kTableKey ? 5 : 4);
  }
  // The page is idle again and the panel shows what the key now holds.
  QCOMPARE(d.in<QLabel>("TfrWriteDevice", "lblLevel")->text(), Text(farsi, u"مرحله 0 از 7", u"Level 0 of 7"));
  // After a run the status panel shows the key's first line as set.
  QCOMPARE(Child<QLabel>(window.get(), "lblCS1")->text(), QStringLiteral("✓"));

  // The same key again: it now answers to the file's new password only.
  script.expectBox(Text(farsi, u"خطا در ثبت گذرواژه ی مديريت: ", u"Error in setting Administrator Password: "));
  d.click(d.in<QAbstractButton>("TfrWriteDevice", "btnWrite"));
  QVERIFY(passed(script));
  // The box must end with the service error text for a wrong VID or password, in the window's
  // language.
  const std::uint8_t refused = dedi::err::kInvalidVidOrPassword;
  QVERIFY(script.boxes().constLast().contains(
      farsi ? ToQString(dedi::ErrorTextFa(refused, dedi::ErrorTextTable::Service))
            : ToQString(dedi::ErrorTextEn(refused, dedi::ErrorTextTable::Service))));
}

// Drives the manual mode on the plain key: each page's Set writes its item to the key at once and
// Clear empties the page; the daemon's state is checked at the end.
void WizardRunsTest::manualSetAndClear() {
  QFETCH(bool, farsi);
  auto window = makeWindow(farsi);
  WindowDriver d(*window);
  ModalScript script;
  const auto set = [&](const char* frame) { d.click(d.in<QAbstractButton>(frame, farsi ? "btnSetFa" : "btnSetEn")); };
  const auto clear = [&](const char* frame) { d.click(d.in<QAbstractButton>(frame, farsi ? "btnResetFa" : "btnResetEn")); };

  // The key is chosen before the mode starts, because the manual mode writes to the chosen key
  // page by page.
  QVERIFY(d.chooseKey(0, 2));
  trigger(*window, "mnuProcedure4");  // Alt+4
  QTest::mouseClick(d.in<QLabel>("TfrVIDPWD", farsi ? "lblFa1" : "lblEn1"), Qt::LeftButton);
  // A fresh key has no administrator password, so any current password is refused and the wizard
  // stays on this page; clearing the field lets it go on.
  d.type(d.in<QLineEdit>("TfrVIDPWD", "txtCurrPWD"), QStringLiteral("x"));
  script.expectBox(Text(farsi, u"گذرواژه مديريت تنظيم نشده است. در قسمت گذرواژه چيزي وارد نكنيد",
                        u"Admin PWD hasn't configured. Please use empty current password."));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_VIDPWD);
  d.in<QLineEdit>("TfrVIDPWD", "txtCurrPWD")->clear();
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_AdminPWD);

  passwords(d, QStringLiteral("adm"));
  script.expectBox(Text(farsi, u"گذرواژه مديريت تنظيم شد", u"Admin password has been configured successfuly"));
  set("TfrPassword");
  // After the Set, the status panel's first line shows the administrator password as set.
  QVERIFY(passed(script));
  QCOMPARE(Child<QLabel>(window.get(), "lblCS1")->text(), QStringLiteral("✓"));
  // Clear only empties the fields; the password already written to the key stays, as the final
  // state shows.
  clear("TfrPassword");
  QVERIFY(d.in<QLineEdit>("TfrPassword", "txtPWD1")->text().isEmpty());
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_DevPWD);
  // Without a developer password the wizard asks before going on; No stays.
  script.expectBox(Text(farsi, u"گذرواژه برنامهنویس را تنظيم نكرده ايد. آيا مي خواهيد به مرحله بعد برويد؟",
                        u"Developer password hasn't set. Do want to continue without setting this item?"),
                   QMessageBox::No);
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_DevPWD);
  passwords(d, QStringLiteral("dev"));
  script.expectBox(Text(farsi, u"گذرواژه برنامهنویس تنظيم شد", u"Developer password has been configured successfuly"));
  set("TfrPassword");
  d.next();
  d.type(d.in<QLineEdit>("TfrProduct", "medPID"), QStringLiteral("1.2.3.4"));
  script.expectBox(Text(farsi, u"كد محصول با موفقيت تنظيم شد", u"Product ID has been set successfuly"));
  set("TfrProduct");
  // Clear resets the product field to zeros, shown padded; the final state still expects a product
  // identity on the key.
  clear("TfrProduct");
  QCOMPARE(d.in<DottedEdit>("TfrProduct", "medPID")->masked(), std::u16string(u"  0.  0.  0.  0"));
  d.next();
  d.click(d.in<QAbstractButton>("TfrAESKey", farsi ? "btnRndFa" : "btnRndEn"));
  script.expectBox(Text(farsi, u"كليد اصلي با موفقيت تنظيم شد", u"Main AES Key has been set successfuly"));
  set("TfrAESKey");
  d.next();
  QVERIFY(passed(script));
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Data);
  for (int line = 1; line <= 4; ++line)
    QCOMPARE(Child<QLabel>(window.get(), qPrintable(QStringLiteral("lblCS%1").arg(line)))->text(), QStringLiteral("✓"));

  // Data straight to the key and back.
  script.expectInput(QStringLiteral("#66"));
  d.click(d.in<QAbstractButton>("TfrData", "sbtFill"));
  d.click(d.in<QAbstractButton>("TfrData", "sbtWrite"));
  d.click(d.in<QAbstractButton>("TfrData", "sbtClear"));
  d.click(d.in<QAbstractButton>("TfrData", "sbtRead"));
  QCOMPARE(qobject_cast<TfrData*>(d.frame("TfrData"))->DataHEXStr().substr(0, 4), std::u16string(u"4242"));
  d.next();
  // This key has no permission table.
  QVERIFY(d.in<QWidget>("TfrDataPerm", "pnlDisable")->isVisible());
  QVERIFY(!d.in<QWidget>("TfrDataPerm", "btnWriteEAT")->isEnabled());
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_ManualFINE);
  QCOMPARE(d.levels(), Text(farsi, u"مرحله 8 از 8", u"Level 8 of 8"));
  QVERIFY(passed(script));

  // The daemon's view of the key confirms that every Set reached it.
  const QJsonObject state = keyState(kPlainKey);
  QCOMPARE(state[QStringLiteral("admin_password")].toString(), QStringLiteral("set"));
  QCOMPARE(state[QStringLiteral("developer_password")].toString(), QStringLiteral("set"));
  QCOMPARE(state[QStringLiteral("main_key")].toString(), QStringLiteral("set"));
  QVERIFY(!state[QStringLiteral("product_identity")].isNull());
  QVERIFY(state[QStringLiteral("memory")].toString().startsWith(QStringLiteral("42424242")));
}

// While a write runs, a timer tries every way to start another run or leave the page; none may
// take effect, and the run must still finish once and write the key.
void WizardRunsTest::secondPressWhileProgramming() {
  const QString path = savedFile();
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;
  openForWriting(d, script, path, QStringLiteral("super"),
                 QStringLiteral("File has been opened by supervisor access level"));
  QVERIFY(d.chooseKey(1, 2));
  // Slow transfers, so that the run lasts while the window takes clicks.
  daemon_->control({QStringLiteral("latency"), QStringLiteral("15")});

  int presses_while_running = 0;
  int key_choosable = 0;  // another key chosen mid-run would get the rest of the steps
  QTimer presser;
  // Every 40 ms during the run, the timer tries at once a second write request, Next, Home, mode 1
  // and closing the window; ticks between runs do nothing.
  presser.setInterval(40);
  connect(&presser, &QTimer::timeout, [&] {
    if (!window->busy()) return;
    ++presses_while_running;
    if (Child<QComboBox>(window.get(), "cbxDevices")->isEnabled()) ++key_choosable;
    emit qobject_cast<TfrWriteDevice*>(d.frame("TfrWriteDevice"))->writeRequested();
    d.next();
    d.click(Child<QPushButton>(window.get(), "sbtHome"));
    trigger(*window, "mnuProcedure1");
    window->close();
  });
  presser.start();
  script.expectBox(QStringLiteral("Writing device finished."));
  d.click(d.in<QAbstractButton>("TfrWriteDevice", "btnWrite"));
  presser.stop();
  QVERIFY(passed(script));
  // At least one tick must have happened during the run, or the checks below would prove nothing.
  QVERIFY(presses_while_running > 0);
  QCOMPARE(key_choosable, 0);
  // Only two boxes may appear: the one from opening the file and a single finished box, so none of
  // the extra presses started a run.
  QCOMPARE(script.boxes().size(), 2);  // the open box and one finished run
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Write);
  QVERIFY(window->isVisible());
  QVERIFY(keyState(kTableKey)[QStringLiteral("memory")].toString().startsWith(QStringLiteral("5A5A")));
}

// Follows the write page's progress, level and status texts and the status bar panels through a
// finished run, a change of key and an unplugged key.
void WizardRunsTest::writePageStatus() {
  const QString path = savedFile();
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;
  openForWriting(d, script, path, QStringLiteral("operator"),
                 QStringLiteral("File has been opened by Operator access level"));
  auto* serial = d.in<QLabel>("TfrWriteDevice", "lblSerial");
  auto* bar = d.in<QProgressBar>("TfrWriteDevice", "pbrLevel");
  // Bar value over maximum, the level label and the status label, as the page shows them at the
  // moment of the call.
  const auto shown = [&] {
    return QStringList{QStringLiteral("%1/%2").arg(bar->value()).arg(bar->maximum()),
                       d.in<QLabel>("TfrWriteDevice", "lblLevel")->text(),
                       d.in<QLabel>("TfrWriteDevice", "lblStatus")->text()};
  };
  // The three status bar panels and whether the first status line is enabled.
  const auto panels = [&] {
    return QStringList{Child<QLabel>(window.get(), "sbrPanel0")->text(), Child<QLabel>(window.get(), "sbrPanel1")->text(),
                       Child<QLabel>(window.get(), "sbrPanel2")->text(),
                       Child<QLabel>(window.get(), "lblCS1")->isEnabled() ? QStringLiteral("lines on")
                                                                          : QStringLiteral("lines off")};
  };
  QVERIFY(d.chooseKey(0, 2));
  // The serial is shown as its hex bytes in decimal: 0A 1B 2C 3D reads 10.27.44.61.
  QCOMPARE(serial->text(), QStringLiteral("10.27.44.61"));

  // A finished run shows the bar full beside the last level it announced.
  QStringList at_end;
  // Runs while the finished box is open, so it captures the page as it was at the end of the run.
  script.expect([&](QWidget* box) {
    at_end = shown();
    qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
  });
  d.click(d.in<QAbstractButton>("TfrWriteDevice", "btnWrite"));
  QVERIFY(passed(script));
  // At the end the bar is full at 7 of 7 while the label still names level 5, the last level the
  // run announced.
  QCOMPARE(at_end, (QStringList{QStringLiteral("7/7"), QStringLiteral("Level 5 of 7"),
                                QStringLiteral("Writing device finished.")}));
  QCOMPARE(shown().constFirst(), QStringLiteral("0/7"));  // idle again after the box

  // Another key chosen: the page names it.
  QVERIFY(d.chooseKey(1, 2));
  // 0B 1B 2C 3D reads 11.27.44.61.
  QCOMPARE(serial->text(), QStringLiteral("11.27.44.61"));

  // The chosen key unplugged: no key is selected, and a press of Write fails
  // while the status shows no key.
  daemon_->control({QStringLiteral("unplug"), kTableKey});
  // The unplug is noticed asynchronously, so the label is polled until it clears.
  QTRY_COMPARE(serial->text(), QStringLiteral("--"));
  const QStringList none = {QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("lines off")};
  QCOMPARE(panels(), none);
  QStringList under_box;
  // Captures the panels while the error box is open: no key data may come back while the failed
  // run reports.
  script.expect([&](QWidget* box) {
    under_box = panels();
    qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
  });
  d.click(d.in<QAbstractButton>("TfrWriteDevice", "btnWrite"));
  QVERIFY(passed(script));
  // With no key selected, the run fails at its first step, setting the administrator password.
  QVERIFY2(script.boxes().constLast().startsWith(QStringLiteral("Error in setting Administrator Password:")),
           qPrintable(script.boxes().constLast()));
  QCOMPARE(under_box, none);
  QCOMPARE(panels(), none);
  QCOMPARE(serial->text(), QStringLiteral("--"));
}

// Two rows: the key disabled before the run starts, or disabled while it runs.
void WizardRunsTest::disabledKeyRun_data() {
  QTest::addColumn<bool>("during");
  QTest::addColumn<QString>("error");
  QTest::addRow("disabled before the run") << false << QStringLiteral("Error in setting Administrator Password: ");
  // With slow transfers, so that the run lasts while the key turns disabled.
  QTest::addRow("disabled during the run") << true << QStringLiteral("Error in ");
}

void WizardRunsTest::disabledKeyRun() {
  using namespace std::chrono_literals;
  QFETCH(bool, during);
  QFETCH(QString, error);
  const QString path = savedFile();
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;
  // Forces the plain key into or out of the disabled state through the daemon.
  const auto disabled = [this](bool on) {
    QStringList arguments = {QStringLiteral("force"), QStringLiteral("disabled"), kPlainKey};
    if (!on) arguments << QStringLiteral("--off");
    daemon_->control(arguments);
  };
  openForWriting(d, script, path, QStringLiteral("operator"),
                 QStringLiteral("File has been opened by Operator access level"));
  QVERIFY(d.chooseKey(0, 2));
  // The key starts out active.
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel2")->text(), QStringLiteral("Active"));
  bool forced = false;
  QTimer disabler;
  disabler.setInterval(20);
  // Disables the key once, on the first tick that finds the window busy; forced stops later ticks
  // from repeating it.
  connect(&disabler, &QTimer::timeout, [&] {
    if (forced || !window->busy()) return;
    forced = true;
    disabled(true);
  });
  if (during) {
    daemon_->control({QStringLiteral("latency"), QStringLiteral("30")});
    disabler.start();
  } else {
    // Disabled before the click, and marked forced so the check after the run holds in both rows.
    disabled(true);
    forced = true;
  }

  // Every step refreshes the panel; the dialog cannot open while the key is
  // programmed, and the run goes on to its end. After the run's error the
  // status display offers it for the disabled state, as for a key found
  // disabled at rest.
  script.expectBox(error);
  QString panel_under_dialog;
  bool busy_under_dialog = true;
  int offered = 0;
  // Records the panel and the busy state while the dialog is open, then cancels it; cancelling
  // with the key still disabled leads to the leave question below.
  script.expect([&](QWidget* dialog) {
    ++offered;
    panel_under_dialog = Child<QLabel>(window.get(), "sbrPanel2")->text();
    busy_under_dialog = window->busy();
    Child<QPushButton>(dialog, "btnCancel")->click();
  });
  script.expectBox(QStringLiteral("Do you want to leave this form before Enabling Dedi?"), QMessageBox::Yes);
  // Closed while the key stays disabled: it comes back.
  script.expect([&](QWidget* dialog) {
    ++offered;
    disabled(false);
    Child<QPushButton>(dialog, "btnCancel")->click();
  });
  {
    // Scoped to the blocking click: if the run and its modals take longer than 90 seconds, the
    // watch reports the hang.
    const HangWatch watch("programming a key that is or turns disabled", 90s);
    d.click(d.in<QAbstractButton>("TfrWriteDevice", "btnWrite"));
  }
  disabler.stop();
  QVERIFY(forced);
  QVERIFY(passed(script));
  // Two offers: the first was cancelled and, after the Yes, offered again; the second re-enabled
  // the key and closed.
  QCOMPARE(offered, 2);
  QCOMPARE(panel_under_dialog, QStringLiteral("Disabled"));
  // The dialog came only after the run had ended, never while it was still busy.
  QVERIFY(!busy_under_dialog);
  // The second dialog lifted the disabled state, and the panel shows it.
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel2")->text(), QStringLiteral("Active"));

  // Disabled again at rest: the refresh button offers it too.
  daemon_->control({QStringLiteral("latency"), QStringLiteral("0")});
  disabled(true);
  script.expect([&](QWidget* dialog) {
    ++offered;
    disabled(false);
    Child<QPushButton>(dialog, "btnCancel")->click();
  });
  // The refresh button offers the same dialog for a key found disabled while idle, making three
  // offers in all.
  d.click(Child<QAbstractButton>(window.get(), "imgRefreshButton"));
  QVERIFY(passed(script));
  QCOMPARE(offered, 3);
}

// Enters Persian passwords in the Farsi window and checks how they are refused, stored, shown
// again and used to enable a key programmed from the saved file.
void WizardRunsTest::farsiPasswords() {
  auto window = makeWindow(true);
  WindowDriver d(*window);
  ModalScript script;
  const QString path = files_.filePath(QStringLiteral("farsi.tlc"));
  // As a Persian keyboard types it: keheh and the Farsi yeh (U+06A9, U+06CC).
  const QString typed = QStringLiteral("\u06A9\u0644\u06CC\u062F\u0645");
  // The same word with the Arabic yeh of windows-1256 (U+064A): the same bytes.
  const QString stored = QStringLiteral("\u06A9\u0644\u064A\u062F\u0645");
  // Reh and the Arabic-Indic digits 1, 2, 3: the digits are stored as 0 to 9.
  const QString developer = QStringLiteral("\u0631\u0661\u0662\u0663");

  trigger(*window, "mnuProcedure1");  // Alt+1
  QTest::mouseClick(d.in<QLabel>("TfrVIDPWD", "lblFa1"), Qt::LeftButton);
  d.next();
  // This spelling becomes the administrator password; the developer steps below are checked
  // against it.
  passwords(d, typed);
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_DevPWD);
  // Persian digits have no byte in windows-1256: refused, asking for 0 to 9.
  passwords(d, QStringLiteral("\u0631\u06F1\u06F2\u06F3"));
  script.expectBox(QStringLiteral("0 تا 9"));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_DevPWD);
  // The Arabic yeh spelling is the administrator password again.
  passwords(d, stored);
  script.expectBox(QStringLiteral("گذرواژه مديريت و برنامهنویس نمي تواند يكي باشد"));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_DevPWD);
  // Reh and Arabic-Indic digits are accepted, and the product page follows.
  passwords(d, developer);
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_ProductID);

  // Back shows both passwords again, in the code page's letters.
  d.click(d.backButton());
  QCOMPARE(d.in<QLineEdit>("TfrPassword", "txtPWD1")->text(), QStringLiteral("\u0631123"));
  d.click(d.backButton());
  QCOMPARE(d.in<QLineEdit>("TfrPassword", "txtPWD1")->text(), stored);
  // Six presses from the administrator page reach the supervisor password page of the file.
  for (int page = 0; page < 6; ++page) d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_FileSuper);
  passwords(d, QStringLiteral("super"));
  d.next();
  passwords(d, QStringLiteral("operator"));
  d.next();
  browse(d, script, "TfrSaveFile", path);
  QTRY_VERIFY(!d.in<QLineEdit>("TfrSaveFile", "txtFilename")->text().isEmpty());
  script.expectBox(QStringLiteral("فايل ذخيره شد"));
  d.next();
  QVERIFY(passed(script));

  StandaloneErrorNumber error;
  WorkingConfig saved(error);
  QCOMPARE(saved.OpenConfigFile(path, u"super"), open_status::kSupervisor);
  // Stored as 16 dotted bytes: the five letters, then zeros.
  QCOMPARE(saved.AdminPWD(), std::u16string(u"152.225.237.207.227.0.0.0.0.0.0.0.0.0.0.0"));
  // The Arabic-Indic digits were stored as 49, 50, 51, the ASCII codes of 1, 2, 3.
  QCOMPARE(saved.DevPWD(), std::u16string(u"209.49.50.51.0.0.0.0.0.0.0.0.0.0.0.0"));

  // Reopened for a change, the pages show them again.
  trigger(*window, "mnuProcedure2");  // Alt+2
  browse(d, script, "TfrOpenFile", path);
  QTRY_VERIFY(!d.in<QLineEdit>("TfrOpenFile", "txtFilename")->text().isEmpty());
  // The first Next opens the file with "super" and answers the box; the second passes the vendor
  // page to the administrator page.
  d.next();
  d.type(d.in<QLineEdit>("TfrFilePassword", "txtFilePWD"), QStringLiteral("super"));
  script.expectBox(QStringLiteral("فايل با سطح دسترسي سرپرست باز شد"));
  d.next();
  d.next();
  QCOMPARE(d.in<QLineEdit>("TfrPassword", "txtPWD1")->text(), stored);
  QVERIFY(passed(script));

  // A key programmed from the file opens with the Arabic yeh spelling.
  openForWriting(d, script, path, QStringLiteral("operator"),
                 QStringLiteral("فايل با سطح دسترسي اپراتور برنامه ريزي باز شد"));
  QVERIFY(d.chooseKey(0, 2));
  script.expectBox(QStringLiteral("برنامه ريزي به پايان رسيد"));
  d.click(d.in<QAbstractButton>("TfrWriteDevice", "btnWrite"));
  QVERIFY(passed(script));
  QStringList enabled;
  // The enable dialog is given a wrong password first and must stay open; with the stored spelling
  // it must close. The two boxes expected below answer these two presses in order.
  script.expect([&](QWidget* dialog) {
    auto* credentials = Child<TfrVIDPWD>(dialog, "TfrVIDPWD1");
    QVERIFY(credentials);
    credentials->medVID()->setDotted(u"10.20.30.40");
    // Differs from the stored word in its last character.
    d.type(credentials->txtCurrPWD(), QStringLiteral("\u06A9\u0644\u064A\u062F\u0021"));  // one letter wrong
    Child<QPushButton>(dialog, "btnEnable")->click();
    enabled << (dialog->isVisible() ? QStringLiteral("stayed") : QStringLiteral("closed"));
    d.type(credentials->txtCurrPWD(), stored);
    Child<QPushButton>(dialog, "btnEnable")->click();
    enabled << (dialog->isVisible() ? QStringLiteral("stayed") : QStringLiteral("closed"));
  });
  script.expectBox(QStringLiteral("خطا در فعالسازي:"));
  script.expectBox(QStringLiteral("دستگاه با موفقيت فعالسازي شد"));
  trigger(*window, "mnuResetEnable");  // F3
  QVERIFY(passed(script));
  // The wrong password left the dialog open and the right one closed it.
  QCOMPARE(enabled, (QStringList{QStringLiteral("stayed"), QStringLiteral("closed")}));
}

}  // namespace keywright::gui::testing

// Creates the application object and runs each private test slot with its data rows; the moc
// include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(keywright::gui::testing::WizardRunsTest)
#include "test_wizard_runs.moc"

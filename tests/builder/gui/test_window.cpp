// SPDX-License-Identifier: Apache-2.0
// The window over in-process virtual keys: the English and Farsi layouts,
// every page's named controls and language copies, the device panel, the
// help pane, the data editor's keys, the disabled key's dialog and the exit
// question.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <array>
#include <chrono>
#include <memory>
#include <tuple>

#include "dedi/admin_commands.h"
#include "dedi/key_protocol.h"
#include "dotted_edit.h"
#include "hang_watch.h"
#include "layout_checks.h"
#include "keywright/dotted_text.h"
#include "latin_password.h"
#include "tfr_aes_key.h"
#include "tfr_data.h"
#include "tfr_data_perm.h"
#include "tfr_password.h"
#include "tfr_product.h"
#include "qt_text.h"
#include "tfr_vidpwd.h"
#include "tfrm_reset.h"
#include "modal_script.h"
#include "virtual_keys.h"
#include "window_driver.h"

namespace keywright::gui::testing {

// Qt Test class. init() builds a fresh set of virtual keys before every test function, and each
// test builds its own window over them, so no keys or state carry over between tests.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // The window's keys come from keys_, so it sees only the keys this test plugged. If the window
  // does not become active, the test only warns and goes on; any key clicks that follow may then
  // fail.
  std::unique_ptr<TfrmMain> makeWindow(bool farsi) {
    StartupSettings settings;
    settings.farsi = farsi;
    auto window = std::make_unique<TfrmMain>(keys_->factory(), settings, QStringLiteral(KEYWRIGHT_HELP_FOLDER));
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    return window;
  }
  // The open editor of a data grid's current cell.
  static QLineEdit* editorOf(QTableWidget* grid) {
    for (QLineEdit* editor : grid->findChildren<QLineEdit*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }
  // Maps a widget into its window's coordinates, so that widgets with different parents can be
  // compared by position.
  static QRect onWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }
  // A key of this process with the administrator password "admin".
  std::shared_ptr<dedi::KeyFirmware> keyWithAdminPassword() {
    auto key = keys_->plug(u"0A1B2C3D");
    auto core = keys_->factory()();
    core->SelectDevice(u"0A1B2C3D");
    dedi::AdminArguments admin;
    admin.VID = u"10.20.30.40";
    admin.CurrPWD = LatinPassword(u"");
    admin.AdminPWD = LatinPassword(u"admin");
    dedi::AdminCommands(*core).WriteAdminPWD(admin);
    // A failed write only warns here; the test's later checks would then fail on the missing
    // password.
    if (core->LastError() != 0) qWarning("the administrator password was not set");
    return key;
  }
  // Fills the dialog with the same vendor code that keyWithAdminPassword wrote, so only the
  // password decides whether the key accepts the request.
  static void fillResetDialog(QWidget* dialog, const QString& password) {
    auto* credentials = Child<TfrVIDPWD>(dialog, "TfrVIDPWD1");
    credentials->medVID()->setDotted(u"10.20.30.40");
    credentials->txtCurrPWD()->setText(password);
  }

  std::unique_ptr<InProcessKeys> keys_;

 private slots:
  // Qt Test calls init() before each test function; the previous function's keys are released when
  // the pointer is replaced.
  void init() { keys_ = std::make_unique<InProcessKeys>(); }

  void layout_data();
  void layout();
  void pageControls_data();
  void pageControls();
  void deviceList();
  void helpFollowsFrames();
  void dataEditorKeys();
  void stringViewKeepsEveryByte();
  void viewsShowTheCellEditedInHex();
  void disabledKeyDialog();
  void refreshWhileDialogOpen();
  // Reuses the English and Farsi rows of contextMenu_data.
  void enterNeverResets_data() { contextMenu_data(); }
  void enterNeverResets();
  void workingStateWarning_data();
  void workingStateWarning();
  void contextMenu_data();
  void contextMenu();
  void modeMissingAndExitQuestion();
  void buttonsFitCaptions_data() { contextMenu_data(); }
  void buttonsFitCaptions();
};

// The Back button's object name depends on the language, and its caption keeps its spaces, so
// these rows compare it exactly.
void WindowTest::layout_data() {
  QTest::addColumn<bool>("farsi");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("backName");
  QTest::addColumn<QString>("backText");
  QTest::addRow("English") << false << QStringLiteral("..:: Dedi Programming Sofrware ::..")
                           << QStringLiteral("sbtFaNextEnBack") << QStringLiteral("  Back    ");
  QTest::addRow("Farsi") << true << QStringLiteral("..:: نرم افزار برنامه ريزي قفل ::..")
                         << QStringLiteral("sbtFaBackEnNext") << QStringLiteral("   قبلي   ");
}

void WindowTest::layout() {
  QFETCH(bool, farsi);
  QFETCH(QString, caption);
  QFETCH(QString, backName);
  QFETCH(QString, backText);
  auto window = makeWindow(farsi);
  WindowDriver d(*window);
  QCOMPARE(window->windowTitle(), caption);
  QCOMPARE(window->layoutDirection(), farsi ? Qt::RightToLeft : Qt::LeftToRight);
  QCOMPARE(d.backButton()->objectName(), backName);
  QCOMPARE(d.backButton()->text(), backText);

  // Start, Back, Next, Help, Exit from the leading edge: the left in
  // English, the right in Farsi.
  const QList<QPushButton*> row = {Child<QPushButton>(window.get(), "sbtHome"), d.backButton(), d.nextButton(),
                                   Child<QPushButton>(window.get(), "sbtMore"), Child<QPushButton>(window.get(), "sbtExit")};
  // Each button's centre is compared with the one before it. In English x must grow from Start to
  // Exit; in Farsi it must shrink.
  for (qsizetype i = 1; i < row.size(); ++i) {
    const int before = onWindow(row[i - 1]).center().x();
    const int after = onWindow(row[i]).center().x();
    QVERIFY2(farsi ? after < before : after > before, qPrintable(row[i]->objectName()));
  }
  // The device panel at the trailing edge of the reading: left in English, right in Farsi.
  const QRect panel = onWindow(Child<QWidget>(window.get(), "pnlDevices"));
  const QRect frames = onWindow(Child<QWidget>(window.get(), "pnlFrames"));
  // In Farsi the whole panel lies right of the frames; in English, wholly left of them.
  QVERIFY(farsi ? panel.left() > frames.right() : panel.right() < frames.left());
  const QRect serial = onWindow(Child<QLabel>(window.get(), "sbrPanel0"));
  const QRect activity = onWindow(Child<QLabel>(window.get(), "sbrPanel3"));
  // The serial panel leads the status bar in the reading direction, as the buttons do.
  QVERIFY(farsi ? serial.left() > activity.left() : serial.left() < activity.left());

  // Before any mode is chosen the counter reads 0 of 0, and its label is disabled.
  QCOMPARE(d.levels(), farsi ? QStringLiteral("مرحله 0 از 0") : QStringLiteral("Level 0 of 0"));
  QVERIFY(!Child<QLabel>(window.get(), "lblLevels")->isEnabled());
  // The Farsi edition opens with the help pane on the start page.
  auto* help = Child<QTextBrowser>(window.get(), "wbrHelp");
  QCOMPARE(help->source().fileName(), farsi ? QStringLiteral("IndexFa.htm") : QStringLiteral("IndexEn.htm"));
  QTRY_COMPARE(window->helpOpen(), farsi);
  // In Farsi the pane starts open, so the test closes it and needs no height. In English the
  // current height is stored, so that opening help from the menu can be seen as growth.
  const int closed_height = farsi ? 0 : window->height();
  if (farsi) {
    d.click(Child<QPushButton>(window.get(), "sbtMore"));
    QTRY_VERIFY(!window->helpOpen());
  } else {
    window->findChild<QAction*>(QStringLiteral("mnuHelp"))->trigger();
    QTRY_VERIFY(window->height() > closed_height);
  }
}

// Each row gives a frame, the controls it must hold once each, and pairs of language copies.
void WindowTest::pageControls_data() {
  QTest::addColumn<QString>("frame");
  QTest::addColumn<QStringList>("controls");
  // For example, "lblEn1/lblFa1" means lblEn1 shows only in English and lblFa1 only in Farsi.
  QTest::addColumn<QStringList>("copies");  // "english/farsi": only the copy of the language shows
  const auto row = [](const char* frame, QStringList controls, QStringList copies = {}) {
    QTest::newRow(frame) << QString::fromLatin1(frame) << controls << copies;
  };
  row("TfrFirstPage", {"rdoCreateTLC", "rdoModifyTLC", "rdoWrite", "rdoManual", "sbtResetFa", "sbtResetEn"},
      {"sbtResetEn/sbtResetFa"});
  row("TfrVIDPWD", {"medVID", "txtCurrPWD", "lblEn1", "lblFa1", "lblEn2", "lblFa2"}, {"lblEn1/lblFa1", "lblEn2/lblFa2"});
  row("TfrPassword",
      {"txtPWD1", "txtPWD2", "lblEn1", "lblEn2", "lblFa1", "lblFa2", "btnSetEn", "btnSetFa", "btnResetEn", "btnResetFa"},
      {"lblEn1/lblFa1", "lblEn2/lblFa2", "btnSetEn/btnSetFa"});
  row("TfrProduct", {"medPID", "lblEn1", "lblFa1", "btnSetEn", "btnSetFa", "btnResetEn", "btnResetFa"},
      {"lblEn1/lblFa1", "btnResetEn/btnResetFa"});
  row("TfrAESKey",
      {"medKey", "lblEn1", "lblFa1", "btnRndEn", "btnRndFa", "btnResetEn", "btnResetFa", "btnSetEn", "btnSetFa"},
      {"lblEn1/lblFa1", "btnRndEn/btnRndFa", "btnResetEn/btnResetFa"});
  row("TfrFilePassword", {"txtFilePWD", "lblEn", "lblFa", "lblSuper", "lblOperator"}, {"lblEn/lblFa"});
  row("TfrOpenFile", {"txtFilename", "lblFileEn", "lblFileFA", "btnBrowseEn", "btnBrowseFa"},
      {"lblFileEn/lblFileFA", "btnBrowseEn/btnBrowseFa"});
  row("TfrSaveFile", {"txtFilename", "lblFileEn", "lblFileFA", "btnBrowseEn", "btnBrowseFa"},
      {"lblFileEn/lblFileFA", "btnBrowseEn/btnBrowseFa"});
  row("TfrSaveMode", {"rdoOverwrite", "rdoSaveAs", "chkProtectPWD"});
  row("TfrWriteDevice", {"lblSerialTitle", "lblSerial", "lblStatus", "lblLevel", "pbrLevel", "chkAuto", "btnWrite"});
  row("TfrData", {"pgcData", "TabHexView", "TabDecimalView", "TabCharacterView", "TabStringView", "grdHexDecimal",
                  "grdDecimalView", "grdCharacterView", "memDataBlock", "pnlButs", "sbtFill", "sbtClear", "sbtOpen",
                  "sbtSave", "sbtRead", "sbtWrite", "ChkMouseTracking"});
  row("TfrDataPerm",
      {"cbxSize1", "cbxSize5", "txtSizeEx", "cbxReader1", "cbxReader6", "cbxWriter1", "cbxWriter6", "lblPosE0",
       "lblPosE6", "lblPosF0", "lblPosF6", "lblPartE1", "lblPartE6", "lblPartF1", "lblPartF6", "lblS", "lblR", "lblW",
       "btnWriteEAT", "btnLoad2CBX", "btnChartshow", "pnlDisable"},
      {"lblPartE1/lblPartF1", "lblPosE3/lblPosF3"});
  row("TfrChartShow", {"Chart1", "sbtBack"});
}

void WindowTest::pageControls() {
  QFETCH(QString, frame);
  QFETCH(QStringList, controls);
  QFETCH(QStringList, copies);
  auto window = makeWindow(false);
  // The cast returns null when the named widget is missing or is not a wizard frame; QVERIFY stops
  // the row there.
  auto* page = qobject_cast<WizardFrame*>(window->findChild<QWidget*>(frame));
  QVERIFY(page);
  // Exactly one child per name: this catches a missing control and a duplicated name alike.
  for (const QString& name : controls)
    QVERIFY2(page->findChildren<QWidget*>(name).size() == 1, qPrintable(frame + QLatin1Char('/') + name));
  // isVisibleTo(page) checks visibility relative to the page, so the result holds whether or not
  // the page is the one shown.
  for (const bool farsi : {false, true}) {
    page->applyLanguage(farsi);
    for (const QString& pair : copies) {
      const QStringList names = pair.split(QLatin1Char('/'));
      QVERIFY2(page->findChild<QWidget*>(names[0])->isVisibleTo(page) == !farsi, qPrintable(pair));
      QVERIFY2(page->findChild<QWidget*>(names[1])->isVisibleTo(page) == farsi, qPrintable(pair));
    }
  }
}

void WindowTest::deviceList() {
  // Nine keys, with serials 0A1B2C00 to 0A1B2C08.
  for (int n = 0; n < 9; ++n) keys_->plug(u"0A1B2C0" + std::u16string(1, static_cast<char16_t>(u'0' + n)));
  auto window = makeWindow(false);
  WindowDriver d(*window);
  auto* devices = Child<QComboBox>(window.get(), "cbxDevices");
  QCOMPARE(devices->placeholderText(), QStringLiteral("Searching Device"));
  QVERIFY(!devices->isEnabled());
  // Selects the third entry, serial 0A1B2C02, which is unplugged below.
  QVERIFY(d.chooseKey(2, 8));  // a ninth key is not listed
  QCOMPARE(devices->placeholderText(), QStringLiteral("9 Devices Found"));
  // The item ends with the key's dotted serial and version, which the status panels below show
  // split apart.
  QVERIFY(devices->currentText().endsWith(QStringLiteral("10.27.44.2 (V.9.2)")));
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel0")->text(), QStringLiteral("10.27.44.2"));
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel1")->text(), QStringLiteral("Ver. 9.2"));
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel2")->text(), QStringLiteral("Active"));
  QCOMPARE(window->statusBar()->toolTip(), QStringLiteral("Dedi is working in Normal state"));
  QCOMPARE(Child<QLabel>(window.get(), "lblCS1")->text(), QStringLiteral("✗"));

  // Unplugging the selected key empties the panel at the next poll.
  keys_->bus().Unplug(u"0A1B2C02");
  // The timeout leaves room for the window's periodic poll to notice the unplugged key.
  QTRY_COMPARE_WITH_TIMEOUT(Child<QLabel>(window.get(), "sbrPanel0")->text(), QStringLiteral("--"), 4000);
  // The selection is cleared rather than moved to another listed key.
  QCOMPARE(devices->currentIndex(), -1);
  QVERIFY(!Child<QLabel>(window.get(), "lblCS1")->isEnabled());
  QCOMPARE(window->statusBar()->toolTip(), QStringLiteral("There is no selected device"));
}

void WindowTest::helpFollowsFrames() {
  keys_->plug(u"0A1B2C3D");
  auto window = makeWindow(true);
  WindowDriver d(*window);
  auto* help = Child<QTextBrowser>(window.get(), "wbrHelp");
  // In Farsi the help file of each frame ends in Fa.htm; this checks that the file follows the
  // frame.
  window->findChild<QAction*>(QStringLiteral("mnuProcedure1"))->trigger();  // Alt+1
  QCOMPARE(help->source().fileName(), QStringLiteral("VIDPWDFa.htm"));
  // The create path has eleven levels; the VID page is the first.
  QCOMPARE(d.levels(), QStringLiteral("مرحله 1 از 11"));
  d.type(d.in<QLineEdit>("TfrVIDPWD", "medVID"), QStringLiteral("1.2.3.4"));
  QCOMPARE(d.in<DottedEdit>("TfrVIDPWD", "medVID")->masked(), std::u16string(u"1  .2  .3  .4  "));
  // Each Next must load the listed help file. On a password page, the first five letters of that
  // file name go into both boxes, for example "Admin", so the entries match and Next goes on.
  for (const char* page : {"AdminPWDFa.htm", "DevPWDFa.htm", "ProductIDFa.htm", "MainAESFa.htm"}) {
    if (d.frame("TfrPassword")->isVisible()) {
      d.type(d.in<QLineEdit>("TfrPassword", "txtPWD1"), QString::fromLatin1(page).left(5));
      d.type(d.in<QLineEdit>("TfrPassword", "txtPWD2"), QString::fromLatin1(page).left(5));
    }
    d.next();
    QCOMPARE(help->source().fileName(), QString::fromLatin1(page));
  }
  // After the AES page the flow is on the main key frame.
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_MainKey);
}

// Five Next steps after the vendor code (two password pages, then product and AES) reach the data
// frame.
void WindowTest::dataEditorKeys() {
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;
  window->findChild<QAction*>(QStringLiteral("mnuProcedure1"))->trigger();
  d.type(d.in<QLineEdit>("TfrVIDPWD", "medVID"), QStringLiteral("10.20.30.40"));
  d.next();
  for (const char* name : {"txtPWD1", "txtPWD2"}) d.type(d.in<QLineEdit>("TfrPassword", name), QStringLiteral("a"));
  d.next();
  for (const char* name : {"txtPWD1", "txtPWD2"}) d.type(d.in<QLineEdit>("TfrPassword", name), QStringLiteral("b"));
  d.next();
  d.next();
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Data);
  auto* data = qobject_cast<TfrData*>(d.frame("TfrData"));

  auto* tabs = d.in<QTabWidget>("TfrData", "pgcData");
  tabs->setCurrentIndex(0);
  auto* hex = d.in<QTableWidget>("TfrData", "grdHexDecimal");
  hex->setFocus();
  hex->setCurrentCell(0, 0);
  QLineEdit* editor = editorOf(hex);
  QVERIFY(editor);
  editor->clear();
  // After "1fG" the cell holds "1F", and the data's first byte follows the editor at once.
  QTest::keyClicks(editor, QStringLiteral("1fG"));  // G is dropped, f turns upper case
  QCOMPARE(editor->text(), QStringLiteral("1F"));
  QCOMPARE(data->DataHEXStr().substr(0, 2), std::u16string(u"1F"));
  // A third hex digit would give 1FF, more than a byte holds, so both the cell and the byte reset
  // to 00.
  QTest::keyClick(editor, Qt::Key_F);  // 1FF does not fit a byte
  QCOMPARE(editor->text(), QStringLiteral("00"));
  QCOMPARE(data->DataHEXStr().substr(0, 2), std::u16string(u"00"));
  QTest::keyClick(editor, Qt::Key_Return);  // on to the next cell
  QCOMPARE(hex->currentColumn(), 1);
  editor = editorOf(hex);
  QVERIFY(editor);
  editor->clear();
  QTest::keyClick(editor, Qt::Key_A);
  // Byte 0 stays 00 and byte 1 becomes 0A, so the first four hex characters are "000A".
  QCOMPARE(data->DataHEXStr().substr(0, 4), std::u16string(u"000A"));
  editor->clear();
  // Backspace in an already empty cell moves back to column 0 instead of editing.
  QTest::keyClick(editor, Qt::Key_Backspace);  // an empty cell: back to the previous one
  QCOMPARE(hex->currentColumn(), 0);

  tabs->setCurrentIndex(1);
  auto* decimal = d.in<QTableWidget>("TfrData", "grdDecimalView");
  // Byte 1, 0A hex, shows as 10 in the decimal view.
  QCOMPARE(decimal->item(0, 1)->text(), QStringLiteral("10"));
  decimal->setFocus();
  decimal->setCurrentCell(0, 2);
  editor = editorOf(decimal);
  QVERIFY(editor);
  editor->clear();
  // After the x is dropped the text would be 300, which is over 255, so it falls back to 0 and
  // byte 2 becomes 00.
  QTest::keyClicks(editor, QStringLiteral("3x00"));  // x is dropped; 300 does not fit
  QCOMPARE(editor->text(), QStringLiteral("0"));
  QCOMPARE(data->DataHEXStr().substr(4, 2), std::u16string(u"00"));

  // "#65" fills every byte with 65, that is 41 hex.
  script.expectInput(QStringLiteral("#65"));
  d.click(d.in<QAbstractButton>("TfrData", "sbtFill"));
  QTRY_VERIFY(script.done());
  std::u16string all_a;
  // The data holds 400 bytes, so the expected hex text is 800 characters long.
  for (int i = 0; i < 400; ++i) all_a += u"41";
  QCOMPARE(data->DataHEXStr(), all_a);
  // Clear fills every byte with 20 hex, the space character.
  d.click(d.in<QAbstractButton>("TfrData", "sbtClear"));
  std::u16string all_spaces;
  for (int i = 0; i < 400; ++i) all_spaces += u"20";
  QCOMPARE(data->DataHEXStr(), all_spaces);
}

void WindowTest::stringViewKeepsEveryByte() {
  // A carriage return alone, a line feed alone, the two as a pair and a
  // no-break space, then every other byte value; the last byte is 0.
  std::array<std::uint8_t, 400> bytes{0x0D, 'x', 0x0A, 'y', 0x0D, 0x0A, 'z', 0xA0};
  // Bytes 8 to 398 count 1 to 255 and start again: i = 8 gives 1, i = 262 gives 255, and i = 263
  // gives 1. So 0 appears only in the last byte.
  for (std::size_t i = 8; i < 399; ++i) bytes[i] = static_cast<std::uint8_t>((i - 8) % 255 + 1);
  bytes[399] = 0;
  // The lambda reads bytes when it is called, so the change made below is part of the expected
  // text.
  const auto hex = [&bytes] {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex().toUpper();
  };
  TfrData data;
  data.applyLanguage(false);
  data.show();
  QVERIFY(QTest::qWaitForWindowExposed(&data));
  data.setDataHEXStr(ToU16(QString::fromLatin1(hex())));
  auto* tabs = Child<QTabWidget>(&data, "pgcData");
  // Opening the hex tab first means the string view is built fresh when it becomes current.
  tabs->setCurrentIndex(0);
  tabs->setCurrentWidget(Child<QWidget>(&data, "TabStringView"));

  // One character typed over byte 200.
  auto* text = Child<QPlainTextEdit>(&data, "memDataBlock");
  text->setFocus();
  QTextCursor cursor = text->textCursor();
  // Selects one character at position 200. It matches byte 200 only if every byte, the lone CR,
  // the lone LF and the CR LF pair included, is exactly one character in the view.
  cursor.setPosition(200);
  cursor.setPosition(201, QTextCursor::KeepAnchor);
  text->setTextCursor(cursor);
  QTest::keyClick(text, Qt::Key_Q);
  bytes[200] = 'q';
  // The data is read after leaving the string view, and must equal the original bytes with only
  // byte 200 changed.
  tabs->setCurrentIndex(0);
  QCOMPARE(QString::fromStdU16String(data.DataHEXStr()), QString::fromLatin1(hex()));
}

void WindowTest::viewsShowTheCellEditedInHex() {
  TfrData data;
  data.applyLanguage(false);
  data.show();
  QVERIFY(QTest::qWaitForWindowExposed(&data));
  auto* tabs = Child<QTabWidget>(&data, "pgcData");
  tabs->setCurrentIndex(0);
  auto* hex = Child<QTableWidget>(&data, "grdHexDecimal");
  hex->setFocus();
  hex->setCurrentCell(0, 0);
  QLineEdit* editor = editorOf(hex);
  QVERIFY(editor);
  editor->clear();
  // Hex 41 is 65 in decimal and the character A, the values the other two views must show.
  QTest::keyClicks(editor, QStringLiteral("41"));
  QCOMPARE(data.DataHEXStr().substr(0, 2), std::u16string(u"41"));

  // The first time each view opens, its current cell shows the byte.
  for (const auto& [tab, name, text] : {std::tuple{1, "grdDecimalView", QStringLiteral("65")},
                                        std::tuple{2, "grdCharacterView", QStringLiteral("A")}}) {
    tabs->setCurrentIndex(tab);
    auto* grid = Child<QTableWidget>(&data, name);
    // A short pause lets the newly shown grid fill its cells before they are read.
    QTest::qWait(20);
    QCOMPARE(grid->item(0, 0)->text(), text);
    // The current cell shows its editor, which must hold the byte too.
    QLineEdit* open = editorOf(grid);
    QVERIFY2(open, name);
    QCOMPARE(open->text(), text);
  }
}

void WindowTest::disabledKeyDialog() {
  auto key = keyWithAdminPassword();
  // The key is disabled before the window exists, so choosing it opens the reset dialog right
  // away.
  key->SetLockFlag(dedi::state_flag::kDisabled, true);
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;

  // Steps check into `seen` and always go on: a step that stopped halfway would leave the dialog open.
  QStringList seen;
  // Cancel asks while the key is disabled; No keeps the dialog, Yes leaves it.
  script.expect([&](QWidget* dialog) {
    seen << dialog->windowTitle();
    Child<QPushButton>(dialog, "btnCancel")->click();
    seen << (dialog->isVisible() ? QStringLiteral("stayed") : QStringLiteral("closed"));
    Child<QPushButton>(dialog, "btnCancel")->click();
  });
  script.expectBox(QStringLiteral("Do you want to leave this form before Enabling Dedi?"), QMessageBox::No);
  script.expectBox(QStringLiteral("Do you want to leave this form before Enabling Dedi?"), QMessageBox::Yes);
  // The dialog comes back, emptied, while the key stays disabled; a wrong password keeps it open.
  script.expect([&](QWidget* dialog) {
    seen << ToQString(Child<TfrVIDPWD>(dialog, "TfrVIDPWD1")->medVID()->masked());
    fillResetDialog(dialog, QStringLiteral("guess"));
    Child<QPushButton>(dialog, "btnEnable")->click();
    seen << (dialog->isVisible() ? QStringLiteral("stayed") : QStringLiteral("closed"));
    fillResetDialog(dialog, QStringLiteral("admin"));
    Child<QPushButton>(dialog, "btnEnable")->click();
  });
  // The two boxes come in the order of the two Enable clicks: first the refusal, then the success.
  script.expectBox(QStringLiteral("Error in enabling: Invalid VID or Password"));
  script.expectBox(QStringLiteral("Device has been enabled successfuly"));

  QVERIFY(d.chooseKey(0, 1));
  QTRY_VERIFY(script.done());
  QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(QLatin1Char('\n'))));
  // The whole sequence is checked at once, since a step cannot stop halfway.
  QCOMPARE(seen, (QStringList{QStringLiteral("Reset/Enable device"), QStringLiteral("stayed"),
                              QStringLiteral("0  .0  .0  .0  "), QStringLiteral("stayed")}));
  // Enabling clears every lock flag, not only the disabled one.
  QCOMPARE(key->state().lock_flags, std::uint16_t{0});
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel2")->text(), QStringLiteral("Active"));
  QCOMPARE(Child<QLabel>(window.get(), "lblCS1")->text(), QStringLiteral("✓"));
}

void WindowTest::refreshWhileDialogOpen() {
  using namespace std::chrono_literals;
  auto key = keyWithAdminPassword();
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;
  QVERIFY(d.chooseKey(0, 1));
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel2")->text(), QStringLiteral("Active"));

  // The dialog is open from the menu when the key turns disabled: the
  // refresh shows the state and comes back at once.
  QStringList seen;
  script.expect([&](QWidget* dialog) {
    // The key is disabled while the dialog is already open.
    key->SetLockFlag(dedi::state_flag::kDisabled, true);
    {
      // The watch covers only the click; it ends with the block, 20 s later at most.
      const HangWatch watch("a status refresh while the reset dialog is open", 20s);
      Child<QToolButton>(window.get(), "imgRefreshButton")->click();
    }
    seen << Child<QLabel>(window.get(), "sbrPanel2")->text();
    Child<QPushButton>(dialog, "btnCancel")->click();
  });
  script.expectBox(QStringLiteral("Do you want to leave this form before Enabling Dedi?"), QMessageBox::Yes);
  // Closed while the key stays disabled: the status display offers it again.
  script.expect([&](QWidget* dialog) {
    fillResetDialog(dialog, QStringLiteral("admin"));
    Child<QPushButton>(dialog, "btnEnable")->click();
  });
  script.expectBox(QStringLiteral("Device has been enabled successfuly"));
  window->findChild<QAction*>(QStringLiteral("mnuResetEnable"))->trigger();  // F3
  QTRY_VERIFY(script.done());
  QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(QLatin1Char('\n'))));
  // Only one status was seen: the refresh showed Disabled while the dialog was open.
  QCOMPARE(seen, QStringList{QStringLiteral("Disabled")});
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel2")->text(), QStringLiteral("Active"));
}

void WindowTest::enterNeverResets() {
  QFETCH(bool, farsi);
  auto key = keyWithAdminPassword();
  auto window = makeWindow(farsi);
  WindowDriver d(*window);
  ModalScript script;
  QVERIFY(d.chooseKey(0, 1));
  // Takes the requests recorded since StartRecording and keeps byte 1 of each, the command code,
  // so a test can look for a given command.
  const auto commands = [this] {
    QList<int> sent;
    for (const auto& request : keys_->bus().TakeRecorded()) sent << request.request[1];
    return sent;
  };
  // Only the start of the confirmation text is compared, and the English one is matched by its
  // prefix "This erases".
  const QString confirmation = Pick(farsi, u"اين كار گذرواژه ها، كد محصول، كليد AES و داده هاي قفل را پاك مي كند", u"This erases");

  // Enter in the password box, as after typing it.
  QList<int> after_enter;
  script.expect([&](QWidget* dialog) {
    fillResetDialog(dialog, QStringLiteral("admin"));
    keys_->bus().StartRecording();
    QLineEdit* password = Child<TfrVIDPWD>(dialog, "TfrVIDPWD1")->txtCurrPWD();
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    after_enter = commands();
    // Cancels only if Enter left the dialog open, so the script step always finishes.
    if (dialog->isVisible()) Child<QPushButton>(dialog, "btnCancel")->click();
  });
  script.expect([&](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
  window->findChild<QAction*>(QStringLiteral("mnuResetEnable"))->trigger();  // F3
  QTRY_VERIFY(script.done());
  // Enter must send the enable command and never the reset. The key keeps its administrator
  // password afterwards.
  QVERIFY2(!after_enter.contains(dedi::command::kResetDevice), "Enter sent the reset command");
  QVERIFY(after_enter.contains(dedi::command::kEnableDevice));
  QVERIFY(key->state().admin_password);

  // Reset asks first; No sends nothing and keeps the dialog, Yes resets.
  QStringList seen;
  // The first Reset is answered No: no commands are sent and the dialog stays. The second is
  // answered Yes and sends exactly one reset command.
  script.expect([&](QWidget* dialog) {
    fillResetDialog(dialog, QStringLiteral("admin"));
    keys_->bus().StartRecording();
    Child<QPushButton>(dialog, "btnReset")->click();
    seen << QString::number(commands().size()) << (dialog->isVisible() ? QStringLiteral("stayed") : QStringLiteral("closed"));
    keys_->bus().StartRecording();
    Child<QPushButton>(dialog, "btnReset")->click();
    seen << QString::number(commands().count(dedi::command::kResetDevice));
  });
  script.expect([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    seen << (box && box->text().startsWith(confirmation) ? QStringLiteral("asked") : QStringLiteral("not asked"));
    // No must be the default button, so that Enter in the confirmation keeps the key as it is.
    seen << (box && box->defaultButton() == box->button(QMessageBox::No) ? QStringLiteral("No default") : QStringLiteral("Yes default"));
    if (box) box->button(QMessageBox::No)->click();
  });
  script.expectBox(confirmation, QMessageBox::Yes);
  script.expectBox(Pick(farsi, u"دستگاه با موفقيت ريست شد.", u"Device has been reset successfuly"));
  window->findChild<QAction*>(QStringLiteral("mnuResetEnable"))->trigger();
  QTRY_VERIFY(script.done());
  QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(QLatin1Char('\n'))));
  QCOMPARE(seen, (QStringList{QStringLiteral("asked"), QStringLiteral("No default"), QStringLiteral("0"),
                              QStringLiteral("stayed"), QStringLiteral("1")}));
  // After the reset the key no longer has an administrator password.
  QVERIFY(!key->state().admin_password);
}

void WindowTest::workingStateWarning_data() {
  QTest::addColumn<int>("flag");
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("warning");
  QTest::addRow("crashed") << int{dedi::state_flag::kCrashed} << QStringLiteral("Crashed")
                           << QStringLiteral("Dedi has been crashed and only manufacturer company can repair Dedi to exit "
                                             "this status.");
  QTest::addRow("blocked") << int{dedi::state_flag::kBlocked} << QStringLiteral("Blocked")
                           << QStringLiteral("Dedi has been blocked and manufacturer company or vendor can repair Dedi "
                                             "to exit this status.");
}

void WindowTest::workingStateWarning() {
  QFETCH(int, flag);
  QFETCH(QString, state);
  QFETCH(QString, warning);
  auto key = keys_->plug(u"0A1B2C3D");
  // The flag column holds an int, so it is narrowed back to the width of the lock flags.
  key->SetLockFlag(static_cast<std::uint16_t>(flag), true);
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;
  // Queued before the key is chosen, since choosing it raises the warning.
  script.expectBox(warning);
  QVERIFY(d.chooseKey(0, 1));
  QCOMPARE(Child<QLabel>(window.get(), "sbrPanel2")->text(), state);
  // Each refresh warns again while such a key is selected.
  script.expectBox(warning);
  d.click(Child<QToolButton>(window.get(), "imgRefreshButton"));
  QTRY_VERIFY(script.done());
  QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(QLatin1Char('\n'))));
}

void WindowTest::contextMenu_data() {
  QTest::addColumn<bool>("farsi");
  QTest::addRow("English") << false;
  QTest::addRow("Farsi") << true;
}

void WindowTest::contextMenu() {
  QFETCH(bool, farsi);
  auto window = makeWindow(farsi);
  const std::pair<const char*, QKeySequence> shortcuts[] = {
      {"mnuProcedures", QKeySequence(Qt::Key_F2)},          {"mnuProcedure1", QKeySequence(Qt::ALT | Qt::Key_1)},
      {"mnuProcedure2", QKeySequence(Qt::ALT | Qt::Key_2)}, {"mnuProcedure3", QKeySequence(Qt::ALT | Qt::Key_3)},
      {"mnuProcedure4", QKeySequence(Qt::ALT | Qt::Key_4)}, {"mnuResetEnable", QKeySequence(Qt::Key_F3)},
      {"mnuHelp", QKeySequence(Qt::Key_F1)},                {"mnuExit", QKeySequence(Qt::Key_F10)}};
  // Every action must carry its shortcut and be added to the window itself.
  for (const auto& [name, keys] : shortcuts) {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    QVERIFY2(action && action->shortcut() == keys, name);
    QVERIFY2(window->actions().contains(action), name);  // works without the menu open
  }
  QCOMPARE(window->findChild<QAction*>(QStringLiteral("mnuResetEnable"))->text(),
           farsi ? QStringLiteral("ريست و فعالسازي") : QStringLiteral("Reset/Enable"));
  // F2 starts, as the Start button does.
  QTest::keyClick(window.get(), Qt::Key_F2);
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Home);
  // Alt+3 picks write mode, whose path has three levels.
  QTest::keyClick(window.get(), Qt::Key_3, Qt::AltModifier);
  QCOMPARE(window->flow().Mode(), WizardMode::WM_WriteTLC);
  QCOMPARE(WindowDriver(*window).levels(), farsi ? QStringLiteral("مرحله 1 از 3") : QStringLiteral("Level 1 of 3"));
  // Emitting the signal directly opens the menu without a real right-click.
  emit window->customContextMenuRequested(QPoint(20, 20));
  auto* menu = Child<QMenu>(window.get(), "pmnMain");
  QTRY_VERIFY(menu->isVisible());
  // The menu is closed so it does not stay open after the test.
  menu->close();
}

void WindowTest::modeMissingAndExitQuestion() {
  auto window = makeWindow(false);
  WindowDriver d(*window);
  ModalScript script;
  d.click(Child<QPushButton>(window.get(), "sbtHome"));
  // The box is queued before Next, because Next without a mode raises it and keeps the home frame.
  script.expectBox(QStringLiteral("Please select wizard working mode!"));
  d.next();
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Home);
  QCOMPARE(d.levels(), QStringLiteral("Level 1 of 1"));

  script.expectBox(QStringLiteral("Would you like to exit?"), QMessageBox::No);
  d.click(Child<QPushButton>(window.get(), "sbtExit"));
  QVERIFY(window->isVisible());
  script.expectBox(QStringLiteral("Would you like to exit?"), QMessageBox::Yes);
  window->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();  // F10
  QTRY_VERIFY(!window->isVisible());
  QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(QLatin1Char('\n'))));
  // Three boxes in all: the missing mode and the two exit questions.
  QCOMPARE(script.boxes().size(), 3);
}

void WindowTest::buttonsFitCaptions() {
  QFETCH(bool, farsi);
  // As the program runs: Qt's own texts follow the language's direction too.
  QApplication::setLayoutDirection(farsi ? Qt::RightToLeft : Qt::LeftToRight);
  // The longest serial there is, on a key with a permission table.
  keys_->plug(u"FFFFFFFF", u"Tarsk HID Dedi with Data");
  auto window = makeWindow(farsi);
  WindowDriver d(*window);
  ModalScript script;
  QVERIFY(d.chooseKey(0, 1));
  auto* frames = Child<QStackedWidget>(window.get(), "pnlFrames");
  QStringList faults;
  // Every page of the stack is shown in turn; children that are not wizard frames are skipped.
  for (int i = 0; i < frames->count(); ++i) {
    auto* page = qobject_cast<WizardFrame*>(frames->widget(i));
    if (!page) continue;
    page->applyLanguage(farsi);
    // The buttons that act on a key at once show in the manual mode.
    if (auto* p = qobject_cast<TfrPassword*>(page)) p->showKeyButtons(farsi, true);
    if (auto* p = qobject_cast<TfrProduct*>(page)) p->showKeyButtons(farsi, true);
    if (auto* p = qobject_cast<TfrAESKey*>(page)) p->showSetButton(farsi, true);
    if (auto* p = qobject_cast<TfrDataPerm*>(page)) p->showKeyButtons(true);
    if (auto* p = qobject_cast<TfrData*>(page)) p->showKeyButtons(true);
    // Each page is made current and given a moment to lay out before its buttons are measured.
    frames->setCurrentWidget(page);
    QTest::qWait(20);
    faults << ButtonFaults(window.get());
  }

  // The device list shows its whole item, and its drop-down stays on the window.
  auto* devices = Child<QComboBox>(window.get(), "cbxDevices");
  QCOMPARE(devices->currentText().mid(1), QStringLiteral("255.255.255.255 (V.9.2DP)"));
  faults << DeviceListFaults(devices, farsi);

  // The reset and enable dialog and the fill prompt.
  auto* reset = window->findChild<TfrmReset*>();
  reset->applyLanguage(farsi);
  reset->show();
  QVERIFY(QTest::qWaitForWindowExposed(reset));
  faults << ButtonFaults(reset);
  reset->hide();
  window->findChild<QAction*>(QStringLiteral("mnuProcedure1"))->trigger();
  d.type(d.in<QLineEdit>("TfrVIDPWD", "medVID"), QStringLiteral("10.20.30.40"));
  // Five Next steps reach the data frame. Each password page gets the page number in both boxes,
  // so the entries match.
  for (int page = 0; page < 5; ++page) {
    if (d.frame("TfrPassword")->isVisible()) {
      d.type(d.in<QLineEdit>("TfrPassword", "txtPWD1"), QString::number(page));
      d.type(d.in<QLineEdit>("TfrPassword", "txtPWD2"), QString::number(page));
    }
    d.next();
  }
  QCOMPARE(window->flow().CurrentFrame(), FrameType::WL_Data);
  // The fill prompt is checked from inside its own step and then rejected, leaving the data
  // unchanged.
  script.expect([&](QWidget* prompt) {
    faults << ButtonFaults(prompt);
    static_cast<QDialog*>(prompt)->reject();
  });
  d.click(d.in<QAbstractButton>("TfrData", "sbtFill"));
  QTRY_VERIFY(script.done());
  // The direction is application-wide, so it is set back before any later test runs.
  QApplication::setLayoutDirection(Qt::LeftToRight);
  faults.removeDuplicates();
  for (const QString& fault : faults) qWarning("%s", qPrintable(fault));
  QVERIFY2(faults.isEmpty(), "the layout faults above");
}

}  // namespace keywright::gui::testing

// Builds main for the test: it creates the application and runs every private slot of WindowTest,
// with init() before each.
QTEST_MAIN(keywright::gui::testing::WindowTest)
#include "test_window.moc"

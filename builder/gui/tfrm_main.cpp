// SPDX-License-Identifier: Apache-2.0
#include "tfrm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "device_panel.h"
#include "dotted_edit.h"
#include "glyph_button.h"
#include "help_pane.h"
#include "keywright/dotted_text.h"
#include "keywright/frame_texts.h"
#include "named.h"
#include "qt_text.h"
#include "splash_page.h"
#include "tfr_aes_key.h"
#include "tfr_chart_show.h"
#include "tfr_data.h"
#include "tfr_data_perm.h"
#include "tfr_file_password.h"
#include "tfr_first_page.h"
#include "tfr_open_file.h"
#include "tfr_password.h"
#include "tfr_product.h"
#include "tfr_save_file.h"
#include "tfr_save_mode.h"
#include "tfr_vidpwd.h"
#include "tfr_write_device.h"
#include "tfrm_reset.h"
#include "window_texts.h"

namespace keywright::gui {

namespace {

using enum FrameType;

// Window and help pane sizes are in pixels. The pane slides kHelpStep pixels per kHelpStepMs tick,
// so opening from 0 to 190 takes 19 ticks, about 570 ms.
constexpr int kWindowWidth = 780;
constexpr int kBodyHeight = 400;     // the window with the help pane closed
constexpr int kHelpHeight = 190;     // what the help pane adds when open
constexpr int kHelpStep = 10;        // pixels per step of opening or closing
constexpr int kHelpStepMs = 30;
// These are the fixed widths of the first three status panels (serial, version, state). Any panel
// beyond them stretches, and the activity text goes to index 3.
constexpr std::array<int, 3> kStatusPanelWidths = {130, 70, 60};

// Copies the base font with a list of fallback families, putting an Arabic-script family first for
// Farsi; the size is fixed at 9 points whatever the base size.
QFont LanguageFont(const QFont& base, bool farsi) {
  QFont font = base;
  font.setFamilies(farsi ? QStringList{QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"),
                                       QStringLiteral("DejaVu Sans")}
                         : QStringList{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(9);
  return font;
}

}  // namespace

// Members are initialised in declaration order, and each initialiser here uses members named
// before it: core_ feeds last_error_, which feeds config_, which feeds actions_ and the runners.
// That order in the class must be kept. farsi_ reads settings before it is moved into settings_,
// and code_page_ reads settings_ after the move.
TfrmMain::TfrmMain(CoreFactory create_core, StartupSettings settings, QString help_folder, QWidget* parent)
    : QMainWindow(parent),
      core_(create_core()),
      farsi_(settings.farsi),
      settings_(std::move(settings)),
      code_page_(settings_.PasswordCodePageName()),
      last_error_(*core_),
      config_(last_error_),
      boxes_(this, farsi_, [this](const TextPair& text) { setActivity(text); }),
      actions_(config_, run_, last_error_, boxes_, StatusFlagTestOn(*core_), code_page_),
      manual_(*core_, config_, boxes_, code_page_),
      write_run_(*core_, config_) {
  setObjectName(QStringLiteral("TfrmMain"));
  setFont(LanguageFont(font(), farsi_));
  setLayoutDirection(farsi_ ? Qt::RightToLeft : Qt::LeftToRight);

  // The device panel gets openResetDialog(true) as its way to open the dialog, which marks those
  // openings as coming from the status display.
  reset_dialog_ = new TfrmReset(*core_, boxes_, code_page_, settings_.preset_vid, this);
  device_panel_ = new DevicePanel(*core_, boxes_, [this] { return openResetDialog(true); }, this);
  // Status changes update the status bar panels and the serial shown on the write page.
  connect(device_panel_, &DevicePanel::statusChanged, this, &TfrmMain::setStatusPanels);

  lblTitle_ = Named<QLabel>("lblTitle", this);
  QFont bold = lblTitle_->font();
  bold.setBold(true);
  bold.setPointSize(10);
  lblTitle_->setFont(bold);
  lblTitle_->setAlignment(Qt::AlignCenter);
  lblTitle_->setWordWrap(true);
  lblTitle_->setMinimumHeight(36);
  buildPages();

  auto* main_panel = new QVBoxLayout;
  main_panel->setSpacing(4);
  main_panel->addWidget(lblTitle_);
  main_panel->addWidget(pnlFrames_, 1);
  main_panel->addWidget(buildButtonRow());

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(device_panel_);
  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Sunken);
  top->addWidget(separator);
  top->addLayout(main_panel, 1);

  // The help pane starts at height 0. helpOpen tests for a height above 0, and the pane grows only
  // while the timer runs.
  pnlWeb_ = new HelpPane(std::move(help_folder), farsi_, this);
  pnlWeb_->setFixedHeight(0);
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(6, 6, 6, 2);
  column->setSpacing(4);
  column->addLayout(top, 1);
  column->addWidget(pnlWeb_);
  setCentralWidget(central);

  // Menu captions are chosen once, in buildMenu, from farsi_; applyLanguage later sets the window,
  // button and page captions but not the menu.
  buildStatusBar();
  buildMenu();
  helpTimer_ = new QTimer(this);
  helpTimer_->setInterval(kHelpStepMs);
  connect(helpTimer_, &QTimer::timeout, this, &TfrmMain::stepHelpPane);

  // The window height is body_height_ plus the help pane height, and stepHelpPane keeps that sum
  // as the pane slides.
  body_height_ = kBodyHeight;
  setFixedSize(kWindowWidth, body_height_);
  applyLanguage();

  // The splash page shows first, with the help for WL_Start.
  pnlFrames_->setCurrentWidget(splash_);
  BrowseHelp(WL_Start);
  // The Farsi edition opens with its help pane on the start page.
  if (farsi_) openHelp(true);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::buildPages() {
  // The splash page is added first and sits at index 0; every other page then gets its class name
  // as its object name.
  pnlFrames_ = Named<QStackedWidget>("pnlFrames", this);
  splash_ = new SplashPage(farsi_, pnlFrames_);
  first_ = new TfrFirstPage(pnlFrames_);
  vidpwd_ = new TfrVIDPWD(settings_.preset_vid, pnlFrames_);
  password_ = new TfrPassword(pnlFrames_);
  product_ = new TfrProduct(pnlFrames_);
  aes_key_ = new TfrAESKey(pnlFrames_);
  data_ = new TfrData(pnlFrames_);
  data_perm_ = new TfrDataPerm(pnlFrames_);
  // The chart page takes a reference to the permission page, so data_perm_ must exist before it.
  chart_ = new TfrChartShow(*data_perm_, pnlFrames_);
  file_password_ = new TfrFilePassword(pnlFrames_);
  open_file_ = new TfrOpenFile(pnlFrames_);
  save_file_ = new TfrSaveFile(pnlFrames_);
  save_mode_ = new TfrSaveMode(pnlFrames_);
  write_device_ = new TfrWriteDevice(pnlFrames_);
  const std::initializer_list<std::pair<QWidget*, const char*>> pages = {
      {first_, "TfrFirstPage"}, {vidpwd_, "TfrVIDPWD"},        {password_, "TfrPassword"},
      {product_, "TfrProduct"}, {aes_key_, "TfrAESKey"},       {data_, "TfrData"},
      {data_perm_, "TfrDataPerm"}, {chart_, "TfrChartShow"},   {file_password_, "TfrFilePassword"},
      {open_file_, "TfrOpenFile"}, {save_file_, "TfrSaveFile"}, {save_mode_, "TfrSaveMode"},
      {write_device_, "TfrWriteDevice"}};
  pnlFrames_->addWidget(splash_);
  for (const auto& [page, name] : pages) {
    page->setObjectName(QString::fromLatin1(name));
    pnlFrames_->addWidget(page);
  }
  data_->setDialog(&boxes_);

  connect(first_, &TfrFirstPage::resetEnableRequested, this, [this] { openResetDialog(false); });
  // Set on the password page converts both boxes to UTF-16 and passes AccessLevel as the password
  // level. fillPage sets that level to 1 or 2 on the administrator and developer pages, and the
  // file pages leave the last value. The status display is refreshed after each Set.
  connect(password_, &TfrPassword::setRequested, this, [this] {
    manual_.SetPassword(static_cast<PasswordLevel>(password_->AccessLevel), ToU16(password_->txtPWD1()->text()),
                        ToU16(password_->txtPWD2()->text()));
    UpdateStatus();
  });
  connect(product_, &TfrProduct::setRequested, this, [this] {
    manual_.SetProductId(product_->medPID()->masked());
    UpdateStatus();
  });
  connect(aes_key_, &TfrAESKey::setRequested, this, [this] {
    manual_.SetMainKey(aes_key_->medKey()->masked());
    UpdateStatus();
  });
  // Read replaces the page contents only when ReadData returns a value; with an empty result the
  // page keeps what it shows.
  connect(data_, &TfrData::writeRequested, this, [this] { manual_.WriteData(data_->DataHEXStr()); });
  connect(data_, &TfrData::readRequested, this, [this] {
    if (const auto hex = manual_.ReadData()) {
      data_->setDataHEXStr(*hex);
      data_->pgcDataChange();
    }
  });
  connect(data_perm_, &TfrDataPerm::writeRequested, this, [this] { manual_.WritePermissions(data_perm_->permissionText()); });
  connect(data_perm_, &TfrDataPerm::loadRequested, this, [this] {
    if (const auto choices = manual_.ReadPermissions()) data_perm_->setChoices(*choices);
  });
  // The chart is switched in and out directly rather than through flow_, so the level, title and
  // progress bar stay those of the permission step.
  connect(data_perm_, &TfrDataPerm::chartRequested, this, [this] { showChart(true); });
  connect(chart_, &TfrChartShow::backRequested, this, [this] { showChart(false); });
  for (FileNameFrame* page : std::initializer_list<FileNameFrame*>{open_file_, save_file_})
    connect(page, &FileNameFrame::hintRequested, this, [this](const QString& text) { boxes_.Plain(text); });
  connect(write_device_, &TfrWriteDevice::writeRequested, this, &TfrmMain::runWrite);
}

// Builds the level bar and the five buttons. Which middle button acts as Back depends on farsi_,
// and applyLanguage picks them the same way when it sets their captions.
QWidget* TfrmMain::buildButtonRow() {
  auto* row = new QWidget(this);
  sbtHome_ = Named<GlyphButton>("sbtHome", row);
  sbtFaBackEnNext_ = Named<GlyphButton>("sbtFaBackEnNext", row);
  sbtFaNextEnBack_ = Named<GlyphButton>("sbtFaNextEnBack", row);
  sbtMore_ = Named<GlyphButton>("sbtMore", row);
  // Help is checkable, and its checked state is the target the help pane slides toward.
  sbtMore_->setCheckable(true);
  sbtExit_ = Named<GlyphButton>("sbtExit", row);
  // The two middle buttons swap roles between the languages.
  QPushButton* back = farsi_ ? sbtFaBackEnNext_ : sbtFaNextEnBack_;
  QPushButton* next = farsi_ ? sbtFaNextEnBack_ : sbtFaBackEnNext_;
  sbtHome_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  next->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  // The arrow of Next stands after its caption.
  next->setLayoutDirection(farsi_ ? Qt::LeftToRight : Qt::RightToLeft);
  sbtMore_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  sbtExit_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  connect(sbtHome_, &QPushButton::clicked, this, &TfrmMain::start);
  connect(back, &QPushButton::clicked, this, &TfrmMain::goBack);
  connect(next, &QPushButton::clicked, this, &TfrmMain::goNext);
  connect(sbtMore_, &QPushButton::clicked, this, [this](bool open) { openHelp(open); });
  connect(sbtExit_, &QPushButton::clicked, this, &QWidget::close);

  lblLevels_ = Named<QLabel>("lblLevels", row);
  pbrLevels_ = Named<QProgressBar>("pbrLevels", row);
  pbrLevels_->setTextVisible(false);
  pbrLevels_->setFixedHeight(12);
  // With a maximum of 0 the bar has no steps until ShowLevel sets it from the flow's level count;
  // both level widgets stay disabled until a mode starts.
  pbrLevels_->setMaximum(0);
  for (QWidget* w : std::initializer_list<QWidget*>{lblLevels_, pbrLevels_}) w->setEnabled(false);

  auto* progress = new QHBoxLayout;
  progress->addWidget(lblLevels_);
  progress->addWidget(pbrLevels_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kButtonSpacing);
  // From the leading edge: Start, Back, Next, Help, Exit.
  for (QPushButton* button : {sbtHome_, back, next, sbtMore_, sbtExit_}) buttons->addWidget(button);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addLayout(progress);
  column->addLayout(buttons);
  return row;
}

void TfrmMain::buildMenu() {
  pmnMain_ = Named<QMenu>("pmnMain", this);
  // Adds a named action with a shortcut to a menu; its caption is picked once from the pair by
  // farsi_.
  const auto add = [this](QMenu* menu, const char* name, const TextPair& text, const QKeySequence& keys) {
    QAction* action = menu->addAction(Pick(farsi_, text));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    addAction(action);  // the shortcut works without the menu open
    return action;
  };
  QMenu* procedures = pmnMain_->addMenu(Pick(farsi_, kMenuProcedures));
  procedures->setObjectName(QStringLiteral("mnuProceduresMenu"));
  // The submenu's own action carries F2 and starts the wizard, so F2 works like the Start button.
  QAction* start_action = procedures->menuAction();
  start_action->setObjectName(QStringLiteral("mnuProcedures"));
  start_action->setShortcut(QKeySequence(Qt::Key_F2));
  addAction(start_action);
  connect(start_action, &QAction::triggered, this, &TfrmMain::start);
  // The three arrays are read by the same index and must stay aligned: index 2 gives WM_WriteTLC,
  // mnuProcedure3 and Alt+3.
  const std::array<std::pair<const TextPair*, WizardMode>, 4> modes = {{{&kMenuProcedure1, WizardMode::WM_CreateTLC},
                                                                        {&kMenuProcedure2, WizardMode::WM_ModifyTLC},
                                                                        {&kMenuProcedure3, WizardMode::WM_WriteTLC},
                                                                        {&kMenuProcedure4, WizardMode::WM_Manual}}};
  const std::array<const char*, 4> names = {"mnuProcedure1", "mnuProcedure2", "mnuProcedure3", "mnuProcedure4"};
  const std::array<Qt::Key, 4> digits = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const WizardMode mode = modes[i].second;
    QAction* action = add(procedures, names[i], *modes[i].first, QKeySequence(Qt::ALT | digits[i]));
    // mode is captured by value, so each action keeps its own mode after the loop ends.
    connect(action, &QAction::triggered, this, [this, mode] { startProcedure(mode); });
  }
  QAction* reset = add(pmnMain_, "mnuResetEnable", kMenuResetEnable, QKeySequence(Qt::Key_F3));
  // The first page gets the language again before the dialog opens. Passing false makes
  // openResetDialog tell the device panel when the dialog closes.
  connect(reset, &QAction::triggered, this, [this] {
    first_->applyLanguage(farsi_);
    openResetDialog(false);
  });
  mnuHelp_ = add(pmnMain_, "mnuHelp", kMenuHelp, QKeySequence(Qt::Key_F1));
  // F1 toggles against the button's checked state rather than the pane height, so pressing it
  // mid-slide reverses the slide.
  connect(mnuHelp_, &QAction::triggered, this, [this] { openHelp(!sbtMore_->isChecked()); });
  QAction* exit = add(pmnMain_, "mnuExit", kMenuExit, QKeySequence(Qt::Key_F10));
  connect(exit, &QAction::triggered, this, &QWidget::close);
  // A right click anywhere in the window opens the main menu at the click point.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmnMain_->popup(mapToGlobal(at)); });
}

// Every panel starts with kNoValue. The first three get fixed widths and left-to-right direction,
// so serials and versions read the same in both languages.
void TfrmMain::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("sbrMain"));
  bar->setSizeGripEnabled(false);
  for (std::size_t i = 0; i < sbrPanels_.size(); ++i) {
    sbrPanels_[i] = new QLabel(ToQString(kNoValue), bar);
    sbrPanels_[i]->setObjectName(QStringLiteral("sbrPanel%1").arg(i));
    sbrPanels_[i]->setFrameShape(QFrame::StyledPanel);
    if (i < kStatusPanelWidths.size()) {
      sbrPanels_[i]->setFixedWidth(kStatusPanelWidths[i]);
      sbrPanels_[i]->setLayoutDirection(Qt::LeftToRight);
      bar->addWidget(sbrPanels_[i]);
    } else {
      bar->addWidget(sbrPanels_[i], 1);
    }
  }
  // The activity text stands at the far edge.
  sbrPanels_[3]->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
}

// Sets the captions of the window and buttons and the idle level text for 0 of 0 steps, then gives
// the reset dialog and the first page the same language.
void TfrmMain::applyLanguage() {
  setWindowTitle(Pick(farsi_, kWindowCaption));
  sbtHome_->setText(Pick(farsi_, kStartCaption));
  QPushButton* back = farsi_ ? sbtFaBackEnNext_ : sbtFaNextEnBack_;
  QPushButton* next = farsi_ ? sbtFaNextEnBack_ : sbtFaBackEnNext_;
  back->setText(Pick(farsi_, kBackCaption));
  next->setText(Pick(farsi_, kNextCaption));
  sbtMore_->setText(Pick(farsi_, kHelpCaption));
  sbtExit_->setText(Pick(farsi_, kExitCaption));
  lblLevels_->setText(Pick(farsi_, LevelText(0, 0)));
  reset_dialog_->applyLanguage(farsi_);
  first_->applyLanguage(farsi_);
}

// Any height above 0 counts as open, including a pane that is still sliding.
bool TfrmMain::helpOpen() const { return pnlWeb_->height() > 0; }

// --- wizard engine ---------------------------------------------------------

std::optional<WizardMode> TfrmMain::ChosenMode() { return first_->chosenMode(); }

SaveOptions TfrmMain::CurrentSaveOptions() { return save_mode_->options(); }

// Clears everything a previous run left (the configuration, both file names, the file password and
// the run state) before showing the new mode's activity text and enabling the level widgets.
void TfrmMain::StartMode(WizardMode mode) {
  config_.ResetConfig();
  open_file_->txtFilename()->clear();
  save_file_->txtFilename()->clear();
  file_password_->txtFilePWD()->clear();
  run_.Clear();
  setActivity(ModeStartFor(mode).activity);
  lblLevels_->setEnabled(true);
  pbrLevels_->setEnabled(true);
}

// Offers the name of the loaded file as the save name.
void TfrmMain::PrefillSaveFileName() { save_file_->txtFilename()->setText(run_.LoadedFileName); }

// Takes a snapshot of every page's boxes, whichever page is showing. RunAction builds a fresh
// snapshot for each action, so each action sees what is typed at that moment.
PageValues TfrmMain::pageValues() const {
  PageValues pages;
  pages.vid_box = vidpwd_->medVID()->masked();
  pages.curr_pwd_box = ToU16(vidpwd_->txtCurrPWD()->text());
  pages.password_box1 = ToU16(password_->txtPWD1()->text());
  pages.password_box2 = ToU16(password_->txtPWD2()->text());
  pages.pid_box = product_->medPID()->masked();
  pages.key_box = aes_key_->medKey()->masked();
  pages.data_hex = data_->DataHEXStr();
  pages.permission_text = data_perm_->permissionText();
  pages.open_file_name = open_file_->txtFilename()->text();
  pages.file_password = ToU16(file_password_->txtFilePWD()->text());
  pages.save_file_name = save_file_->txtFilename()->text();
  pages.overwrite = save_mode_->overwriteChosen();
  pages.save_options = save_mode_->options();
  return pages;
}

bool TfrmMain::RunAction(StepAction action) { return actions_.Run(action, flow_.Mode(), pageValues()); }

void TfrmMain::ShowMessage(MessageKind kind, const TextPair& text) { boxes_.Show(kind, text); }

// The level and help update first; fillPage fills the page before it is made current, so it never
// appears with old values.
void TfrmMain::ShowFrame(FrameType frame) {
  ShowLevel(flow_.CurrentLevel());
  BrowseHelp(frame);
  pnlFrames_->setCurrentWidget(fillPage(frame));
}

QWidget* TfrmMain::fillPage(FrameType frame) {
  // The manual flag decides whether the pages show their Set and Clear buttons.
  const bool manual = flow_.Mode() == WizardMode::WM_Manual;
  // Frames without a title keep the previous title.
  if (const auto title = FrameTitle(frame)) lblTitle_->setText(Pick(farsi_, *title));
  switch (frame) {
    case WL_Home:
      setActivity(kModeSelectionActivity);
      first_->applyLanguage(farsi_);
      reset_dialog_->applyLanguage(farsi_);
      return first_;
    case WL_VIDPWD:
      vidpwd_->applyLanguage(farsi_);
      vidpwd_->medVID()->setDotted(config_.VID());
      // The current password comes from config_ in dotted form and is turned back into text
      // through the code page before it fills the box.
      vidpwd_->txtCurrPWD()->setText(ToQString(DottedToPassword(config_.CurrPWD(), code_page_)));
      return vidpwd_;
    case WL_AdminPWD:
    case WL_DevPWD:
    case WL_FileSuper:
    case WL_FileOperator:
      password_->applyLanguage(farsi_);
      // The optional from PasswordLabelsFor is dereferenced without a check, so every frame routed
      // to this case must have labels.
      password_->relabel(*PasswordLabelsFor(frame));
      if (frame == WL_AdminPWD) {
        password_->AccessLevel = 1;
        password_->setBoxes(ToQString(DottedToPassword(config_.AdminPWD(), code_page_)));
      } else if (frame == WL_DevPWD) {
        password_->AccessLevel = 2;
        password_->setBoxes(ToQString(DottedToPassword(config_.DevPWD(), code_page_)));
      } else {
        // The two file password pages fill directly from run_, without the dotted conversion, and
        // leave AccessLevel as it was.
        password_->setBoxes(ToQString(frame == WL_FileSuper ? run_.FileSuperPWD : run_.FileOperatorPWD));
      }
      // This runs after applyLanguage, so the manual flag has the last word on the Set and Clear
      // buttons.
      password_->showKeyButtons(farsi_, manual);
      return password_;
    case WL_ProductID:
      product_->applyLanguage(farsi_);
      product_->medPID()->setDotted(config_.PID());
      product_->showKeyButtons(farsi_, manual);
      return product_;
    case WL_MainKey:
      aes_key_->applyLanguage(farsi_);
      aes_key_->medKey()->setDotted(config_.MainKEY());
      aes_key_->showSetButton(farsi_, manual);
      return aes_key_;
    case WL_Data:
      data_->setDataHEXStr(config_.DataHEXStr());
      data_->pgcDataChange();
      data_->applyLanguage(farsi_);
      data_->showKeyButtons(manual);
      return data_;
    case WL_EAT:
      // The no-table notice appears only in manual mode, and only when the selected device version
      // has no permission table.
      data_perm_->showNoTableNotice(manual && !HasPermissionTable(core_->Get_SelectedDevVer()));
      data_perm_->applyLanguage(farsi_);
      data_perm_->showKeyButtons(manual);
      data_perm_->setChoices(ChoicesFromPermissionText(config_.EAT()));
      return data_perm_;
    case WL_FilePWD:
      file_password_->applyLanguage(farsi_);
      // The operator level is offered only in write mode.
      file_password_->showOperatorLevel(flow_.Mode() == WizardMode::WM_WriteTLC);
      return file_password_;
    case WL_LoadFile:
      open_file_->applyLanguage(farsi_);
      return open_file_;
    case WL_SaveFile:
      save_file_->applyLanguage(farsi_);
      return save_file_;
    case WL_FileModify:
      save_mode_->applyLanguage(farsi_);
      return save_mode_;
    case WL_Write:
      // Order matters here. setLevelC must come before applyLanguage, because the page's language
      // handlers take the bar maximum from LevelC. showSerial must come after it, because those
      // handlers reset the serial to "--". The serial is copied from status panel 0.
      write_device_->setLevelC(write_run_.Prepare());
      write_device_->applyLanguage(farsi_);
      write_device_->showSerial(sbrPanels_[0]->text());
      return write_device_;
    // These frames have no page of their own and fall through to the splash page.
    case WL_Start:
    case WL_TLCcreateFINE:
    case WL_TLCmodifyFINE:
    case WL_ManualFINE:
    case WL_EATChart:
      break;
  }
  return splash_;
}

// The maximum changes only when the level count changes. For example, level 3 in a seven-level
// flow shows the bar at 3 of 7, with the matching level text.
void TfrmMain::ShowLevel(std::uint8_t Level) {
  if (pbrLevels_->maximum() != flow_.LevelCount()) pbrLevels_->setMaximum(flow_.LevelCount());
  device_panel_->comboChanged();
  pbrLevels_->setValue(Level);
  lblLevels_->setText(Pick(farsi_, LevelText(Level, flow_.LevelCount())));
}

void TfrmMain::BrowseHelp(FrameType FrameNumber) { pnlWeb_->BrowseHelp(FrameNumber); }

void TfrmMain::UpdateStatus() { device_panel_->UpdateStatus(); }

// --- buttons and menu --------------------------------------------------------

void TfrmMain::start() {
  // Each navigation entry returns at once while busy() is true, so nothing moves the wizard in
  // that state.
  if (busy()) return;
  flow_.Start(*this);
  lblLevels_->setEnabled(true);
  pbrLevels_->setEnabled(true);
}

void TfrmMain::goNext() {
  if (busy()) return;
  flow_.GoNext(*this);
}

void TfrmMain::goBack() {
  if (busy()) return;
  flow_.GoBack(*this);
}

void TfrmMain::startProcedure(WizardMode mode) {
  if (busy()) return;
  // The radio for the mode is checked first, so the first page agrees with the procedure chosen
  // from the menu.
  first_->choose(mode);
  flow_.StartProcedure(mode, *this);
}

void TfrmMain::showChart(bool shown) {
  if (shown) {
    chart_->applyLanguage(farsi_);
    pnlFrames_->setCurrentWidget(chart_);
    BrowseHelp(WL_EATChart);
  } else {
    pnlFrames_->setCurrentWidget(data_perm_);
    BrowseHelp(WL_EAT);
  }
}

void TfrmMain::openHelp(bool open) {
  // The button stays down while the pane is open; the pane slides in steps.
  sbtMore_->setChecked(open);
  // Starting a running timer restarts it; each tick steps toward the target set by the button.
  helpTimer_->start();
}

void TfrmMain::stepHelpPane() {
  // Each tick moves 10 pixels toward the target and clamps there: closing from 190 goes to 180,
  // then 170, and so on down to 0, where the timer stops. Opening a pane that is already open
  // reaches the target on the first tick and stops.
  const int target = sbtMore_->isChecked() ? kHelpHeight : 0;
  const int current = pnlWeb_->height();
  const int next = current < target ? std::min(current + kHelpStep, target) : std::max(current - kHelpStep, target);
  pnlWeb_->setFixedHeight(next);
  // The window grows with the pane, so the body keeps its height.
  setFixedHeight(body_height_ + next);
  if (next != target) return;
  helpTimer_->stop();
  // The page starts at its top once the pane is open.
  if (target > 0) pnlWeb_->browser()->verticalScrollBar()->setValue(0);
}

bool TfrmMain::openResetDialog(bool from_status) {
  // Refuses while busy or while the dialog is already open, and returns false so the caller can
  // tell the dialog was not shown.
  if (busy() || reset_dialog_->isVisible()) return false;
  reset_dialog_->applyLanguage(farsi_);
  reset_dialog_->showModal();
  // The status display runs its own loop; the other openings refresh it here.
  if (!from_status) device_panel_->resetDialogClosed();
  return true;
}

void TfrmMain::runWrite() {
  if (busy()) return;
  // The page shows the serial of the key that is selected when the run starts.
  write_device_->startRun(ToQString(core_->Get_SelectedDevSerial()));
  // The window stays responsive between steps, but nothing may leave the
  // page or move the programming to another key.
  const std::initializer_list<QWidget*> resting = {sbtHome_, sbtFaBackEnNext_, sbtFaNextEnBack_, sbtExit_};
  for (QWidget* w : resting) w->setEnabled(false);
  write_device_->setWriteEnabled(false);
  device_panel_->setRunInProgress(true);
  // Each step updates the page, lets queued events run so the window repaints, and refreshes the
  // status. The disabled buttons keep those events from leaving the page, while Help stays usable.
  const auto outcome = write_run_.Run(open_file_->txtFilename()->text(), ToU16(file_password_->txtFilePWD()->text()),
                                      [this](std::uint8_t level, const TextPair& text) {
                                        write_device_->showStep(level, text);
                                        QCoreApplication::processEvents();
                                        UpdateStatus();
                                      });
  for (QWidget* w : resting) w->setEnabled(true);
  write_device_->setWriteEnabled(true);
  if (!outcome) return;
  UpdateStatus();
  // Only a successful run fills the bar. The message kind follows failed, and the page returns to
  // idle after the message.
  if (!outcome->failed) write_device_->showFinished(outcome->last_text);
  boxes_.Show(outcome->failed ? MessageKind::Error : MessageKind::Information, outcome->last_text);
  write_device_->Reset();
  // A key that disabled itself during the run is offered the dialog now.
  device_panel_->setRunInProgress(false);
}

// Activity text always goes to panel 3, the stretching panel at the far edge.
void TfrmMain::setActivity(const TextPair& text) { sbrPanels_[3]->setText(MessageText(farsi_, text)); }

void TfrmMain::setStatusPanels(const QString& serial, const QString& version, const QString& state,
                               const QString& hint) {
  sbrPanels_[0]->setText(serial);
  // The write page follows the selected key through the same serial.
  write_device_->showSerial(serial);
  sbrPanels_[1]->setText(version);
  sbrPanels_[2]->setText(state);
  statusBar()->setToolTip(hint);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Closing is refused while busy or when the user declines the exit question.
  if (busy() || !boxes_.Ask(kExitQuestion)) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace keywright::gui

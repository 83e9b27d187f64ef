// SPDX-License-Identifier: Apache-2.0
// The wizard's main window: one instance of every page, the button row with
// its roles and progress, the device panel, the help pane, the status bar
// and the context menu. The engine (ActionFlow) decides where Next and Back
// lead; the step actions (StepActions) decide what a page accepts; the
// window only shows and forwards.
#pragma once

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "dedi/device_registry.h"
#include "keywright/action_flow.h"
#include "keywright/manual_commands.h"
#include "keywright/password_code_page.h"
#include "keywright/startup_settings.h"
#include "keywright/step_actions.h"
#include "keywright/wizard_run.h"
#include "keywright/working_config.h"
#include "keywright/write_page_run.h"
#include "message_boxes.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace keywright::gui {

class DevicePanel;
class HelpPane;
class SplashPage;
class TfrAESKey;
class TfrChartShow;
class TfrData;
class TfrDataPerm;
class TfrFilePassword;
class TfrFirstPage;
class TfrOpenFile;
class TfrPassword;
class TfrProduct;
class TfrSaveFile;
class TfrSaveMode;
class TfrVIDPWD;
class TfrWriteDevice;
class TfrmReset;

class TfrmMain : public QMainWindow, private WizardHost {
  Q_OBJECT

 public:
  using CoreFactory = std::function<std::unique_ptr<dedi::TclsHID>()>;

  // Creates the device registry through `create_core` (the tool's variant).
  TfrmMain(CoreFactory create_core, StartupSettings settings, QString help_folder, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Operations the pages use.
  void UpdateStatus();
  void ShowLevel(std::uint8_t Level);
  void BrowseHelp(FrameType FrameNumber);

  const ActionFlow& flow() const { return flow_; }
  dedi::TclsHID& core() { return *core_; }
  WorkingConfig& config() { return config_; }
  bool farsi() const { return farsi_; }
  bool helpOpen() const;
  // A key is being programmed: the wizard stays where it is.
  bool busy() const { return write_run_.Running(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // WizardHost
  std::optional<WizardMode> ChosenMode() override;
  SaveOptions CurrentSaveOptions() override;
  void StartMode(WizardMode mode) override;
  void PrefillSaveFileName() override;
  bool RunAction(StepAction action) override;
  void ShowMessage(MessageKind kind, const TextPair& text) override;
  void ShowFrame(FrameType frame) override;

  void buildPages();
  QWidget* buildButtonRow();
  void buildMenu();
  void buildStatusBar();
  void applyLanguage();
  QWidget* fillPage(FrameType frame);
  PageValues pageValues() const;

  void start();
  void goNext();
  void goBack();
  void startProcedure(WizardMode mode);
  void openHelp(bool open);
  void stepHelpPane();
  // False when the dialog cannot open now.
  bool openResetDialog(bool from_status);
  void runWrite();
  void showChart(bool shown);
  void setActivity(const TextPair& text);
  void setStatusPanels(const QString& serial, const QString& version, const QString& state, const QString& hint);

  std::unique_ptr<dedi::TclsHID> core_;
  bool farsi_;
  StartupSettings settings_;
  PasswordCodePage code_page_;
  CoreErrorNumber last_error_;
  WorkingConfig config_;
  WizardRun run_;
  MessageBoxes boxes_;
  StepActions actions_;
  ManualCommands manual_;
  WritePageRun write_run_;
  ActionFlow flow_;

  QLabel* lblTitle_ = nullptr;
  QStackedWidget* pnlFrames_ = nullptr;
  SplashPage* splash_ = nullptr;
  TfrFirstPage* first_ = nullptr;
  TfrVIDPWD* vidpwd_ = nullptr;
  TfrPassword* password_ = nullptr;
  TfrProduct* product_ = nullptr;
  TfrAESKey* aes_key_ = nullptr;
  TfrData* data_ = nullptr;
  TfrDataPerm* data_perm_ = nullptr;
  TfrChartShow* chart_ = nullptr;
  TfrFilePassword* file_password_ = nullptr;
  TfrOpenFile* open_file_ = nullptr;
  TfrSaveFile* save_file_ = nullptr;
  TfrSaveMode* save_mode_ = nullptr;
  TfrWriteDevice* write_device_ = nullptr;
  TfrmReset* reset_dialog_ = nullptr;
  DevicePanel* device_panel_ = nullptr;
  HelpPane* pnlWeb_ = nullptr;

  QPushButton* sbtHome_ = nullptr;
  QPushButton* sbtFaBackEnNext_ = nullptr;
  QPushButton* sbtFaNextEnBack_ = nullptr;
  QPushButton* sbtMore_ = nullptr;
  QPushButton* sbtExit_ = nullptr;
  QLabel* lblLevels_ = nullptr;
  QProgressBar* pbrLevels_ = nullptr;
  std::array<QLabel*, 4> sbrPanels_{};
  QMenu* pmnMain_ = nullptr;
  QAction* mnuHelp_ = nullptr;
  QTimer* helpTimer_ = nullptr;
  int body_height_ = 0;
};

}  // namespace keywright::gui

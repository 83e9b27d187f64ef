// SPDX-License-Identifier: Apache-2.0
// The wizard engine: for the current mode and frame, which step action runs
// on Next and which frame follows, which frame Back returns to, and the
// progress counter "Level N of M". The window only shows frames and forwards
// button presses.
#pragma once

#include <cstdint>
#include <optional>

#include "keywright/text_pair.h"

namespace keywright {

enum class WizardMode : std::uint8_t {
  WM_Home = 0,
  WM_CreateTLC = 1,
  WM_ModifyTLC = 2,
  WM_WriteTLC = 3,
  WM_Manual = 4,
};

enum class FrameType : std::uint8_t {
  WL_Start,
  WL_Home,
  WL_VIDPWD,
  WL_AdminPWD,
  WL_DevPWD,
  WL_ProductID,
  WL_MainKey,
  WL_Data,
  WL_FileSuper,
  WL_FileOperator,
  WL_FilePWD,
  WL_LoadFile,
  WL_SaveFile,
  WL_Write,
  WL_TLCcreateFINE,
  WL_TLCmodifyFINE,
  WL_ManualFINE,
  WL_FileModify,
  WL_EAT,
  WL_EATChart,
};

enum class StepAction : std::uint8_t {
  ACT_VIDPWD,
  ACT_AdminPWD,
  ACT_DevPWD,
  ACT_ProductID,
  ACT_MainKey,
  ACT_Data,
  ACT_EAT,
  ACT_LoadFile,
  ACT_FilePWD,
  ACT_FileModify,
  ACT_FileSuper,
  ACT_FileOperator,
  ACT_SaveFile,
  ACT_Write,
  ACT_TLCcreateFINE,
  ACT_TLCmodifyFINE,
  ACT_ManualFINE,
};

// The save options page of a modified file (check box chkProtectPWD, radio
// button rdoSaveAs); they choose the path after it.
struct SaveOptions {
  bool protect_pwd = false;
  bool save_as = false;
};

// What Next does on a frame: the action, optionally a second one that runs
// only when the first accepted (its result then counts), the following frame.
struct NextStep {
  StepAction action;
  std::optional<StepAction> then;
  FrameType next;
  // The save page's file box takes the opened file's name first.
  bool prefill_save_name = false;

  friend bool operator==(const NextStep&, const NextStep&) = default;
};

struct ModeStart {
  WizardMode mode;
  FrameType first;
  std::uint8_t level_count;
  TextPair activity;  // status bar text while the mode runs
};

// Nullopt: Next does nothing there.
std::optional<NextStep> NextStepFor(WizardMode mode, FrameType frame, SaveOptions options);
// Nullopt: the combination does not occur; Back then yields WL_Start.
std::optional<FrameType> BackFrameFor(WizardMode mode, FrameType frame, SaveOptions options);
// Progress total of the modify mode, set again on its save options page.
std::uint8_t ModifyLevelCount(SaveOptions options);
// For the four working modes.
const ModeStart& ModeStartFor(WizardMode mode);

extern const TextPair kModeMissingText;

// What the engine needs of the window.
class WizardHost {
 public:
  virtual ~WizardHost() = default;
  // The mode chosen on the mode page, if any.
  virtual std::optional<WizardMode> ChosenMode() = 0;
  virtual SaveOptions CurrentSaveOptions() = 0;
  // A mode begins: reset the working configuration, empty the file boxes and
  // the wizard run's passwords and file name.
  virtual void StartMode(WizardMode mode) = 0;
  virtual void PrefillSaveFileName() = 0;
  virtual bool RunAction(StepAction action) = 0;
  virtual void ShowMessage(MessageKind kind, const TextPair& text) = 0;
  // Called after the engine's state changed to the frame.
  virtual void ShowFrame(FrameType frame) = 0;
};

class ActionFlow {
 public:
  WizardMode Mode() const { return mode_; }
  FrameType CurrentFrame() const { return frame_; }
  std::uint8_t CurrentLevel() const { return level_; }
  std::uint8_t LevelCount() const { return level_count_; }

  // The Start button: the mode page as Level 1 of 1.
  void Start(WizardHost& host);
  // True when Next moved to another frame; false when the wizard stays.
  bool GoNext(WizardHost& host);
  void GoBack(WizardHost& host);
  // The procedure menu items: start `mode` from wherever the wizard is.
  void StartProcedure(WizardMode mode, WizardHost& host);

 private:
  void BeginMode(WizardMode mode, WizardHost& host);
  void Advance(FrameType next, WizardHost& host);

  WizardMode mode_ = WizardMode::WM_Home;
  FrameType frame_ = FrameType::WL_Start;
  std::uint8_t level_ = 0;
  std::uint8_t level_count_ = 0;
};

}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
#include "keywright/action_flow.h"

#include <array>

namespace keywright {

namespace {

using enum FrameType;
using enum StepAction;

// A cell of the Next table: nothing, a fixed step, or a step chosen by the
// save options (modify mode only).
struct NextCell {
  // Kind::None marks a mode and frame pair where Next does nothing, so NextStepFor returns nullopt
  // and GoNext returns false without running any action.
  enum class Kind { None, Step, BySaveOptions } kind = Kind::None;
  // Left default for BySaveOptions cells; their step comes from kSaveOptionsTable instead.
  NextStep step{};
};

// Builds a fixed cell that runs `action` with no follow-up action and then moves to `next`.
constexpr NextCell Step(StepAction action, FrameType next) { return {NextCell::Kind::Step, {action, std::nullopt, next}}; }
constexpr NextCell None() { return {}; }
constexpr NextCell BySaveOptions() { return {NextCell::Kind::BySaveOptions}; }

// NextStepFor scans the rows in order and uses the first one whose frame matches, so each frame
// should appear only once.
struct NextRow {
  FrameType frame;
  // Columns in the order WM_CreateTLC, WM_ModifyTLC, WM_WriteTLC, WM_Manual.
  std::array<NextCell, 4> cells;
};

// clang-format off
const std::array<NextRow, 17> kNextTable = {{
  {WL_LoadFile,      {None(), Step(ACT_LoadFile, WL_FilePWD), Step(ACT_LoadFile, WL_FilePWD), None()}},
  {WL_FilePWD,       {None(), Step(ACT_FilePWD, WL_VIDPWD), Step(ACT_FilePWD, WL_Write), None()}},
  {WL_VIDPWD,        {Step(ACT_VIDPWD, WL_AdminPWD), Step(ACT_VIDPWD, WL_AdminPWD), None(), Step(ACT_VIDPWD, WL_AdminPWD)}},
  {WL_AdminPWD,      {Step(ACT_AdminPWD, WL_DevPWD), Step(ACT_AdminPWD, WL_DevPWD), None(), Step(ACT_AdminPWD, WL_DevPWD)}},
  {WL_DevPWD,        {Step(ACT_DevPWD, WL_ProductID), Step(ACT_DevPWD, WL_ProductID), None(), Step(ACT_DevPWD, WL_ProductID)}},
  {WL_ProductID,     {Step(ACT_ProductID, WL_MainKey), Step(ACT_ProductID, WL_MainKey), None(), Step(ACT_ProductID, WL_MainKey)}},
  {WL_MainKey,       {Step(ACT_MainKey, WL_Data), Step(ACT_MainKey, WL_Data), None(), Step(ACT_MainKey, WL_Data)}},
  {WL_Data,          {Step(ACT_Data, WL_EAT), Step(ACT_Data, WL_EAT), None(), Step(ACT_Data, WL_EAT)}},
  {WL_EAT,           {Step(ACT_EAT, WL_FileSuper), Step(ACT_EAT, WL_FileModify), None(), Step(ACT_EAT, WL_ManualFINE)}},
  {WL_FileModify,    {None(), BySaveOptions(), None(), None()}},
  {WL_FileSuper,     {Step(ACT_FileSuper, WL_FileOperator), Step(ACT_FileSuper, WL_FileOperator), None(), None()}},
  {WL_FileOperator,  {Step(ACT_FileOperator, WL_SaveFile), BySaveOptions(), None(), None()}},
  {WL_SaveFile,      {Step(ACT_SaveFile, WL_TLCcreateFINE), Step(ACT_SaveFile, WL_TLCmodifyFINE), None(), None()}},
  {WL_Write,         {None(), None(), Step(ACT_Write, WL_Home), None()}},
  {WL_TLCcreateFINE, {Step(ACT_TLCcreateFINE, WL_Home), None(), None(), None()}},
  {WL_TLCmodifyFINE, {None(), Step(ACT_TLCmodifyFINE, WL_Home), None(), None()}},
  {WL_ManualFINE,    {None(), None(), None(), Step(ACT_ManualFINE, WL_Home)}},
}};

// Modify mode after the save options page. Overwriting saves under the
// opened file's name as soon as the last password page is accepted.
struct SaveOptionsRow {
  // SaveOptionsRowFor matches a row only when both protect_pwd and save_as are equal.
  SaveOptions options;
  // Copied into the flow's level_count_ when Next is pressed on WL_FileModify in modify mode, so
  // the total shown depends on which pages the save options skip.
  std::uint8_t level_count;
  // Used when Next is pressed on WL_FileModify. A row that chains ACT_SaveFile also sets the last
  // field, so GoNext prefills the save name and then runs both actions in one press before landing
  // on WL_TLCmodifyFINE.
  NextStep at_file_modify;
  NextStep at_file_operator;
};

// The four rows cover every combination of the two flags, so SaveOptionsRowFor always finds an
// exact match.
const std::array<SaveOptionsRow, 4> kSaveOptionsTable = {{
  {{true, true},   12, {ACT_FileModify, std::nullopt, WL_SaveFile, false},
                       {ACT_FileOperator, std::nullopt, WL_SaveFile, false}},
  {{true, false},  11, {ACT_FileModify, ACT_SaveFile, WL_TLCmodifyFINE, true},
                       {ACT_FileOperator, ACT_SaveFile, WL_TLCmodifyFINE, true}},
  {{false, true},  14, {ACT_FileModify, std::nullopt, WL_FileSuper, false},
                       {ACT_FileOperator, std::nullopt, WL_SaveFile, false}},
  {{false, false}, 13, {ACT_FileModify, std::nullopt, WL_FileSuper, false},
                       {ACT_FileOperator, ACT_SaveFile, WL_TLCmodifyFINE, true}},
}};

// A cell of the Back table: does not occur, a fixed frame, or a frame
// chosen by the save options (modify mode only).
struct BackCell {
  // AfterSaveOptions and AfterSave are resolved in BackFrameFor from the current save options,
  // because the page before depends on which pages those options skipped.
  enum class Kind { None, Frame, AfterSaveOptions, AfterSave } kind = Kind::None;
  // Read only for Kind::Frame cells.
  FrameType frame = WL_Start;
};

constexpr BackCell To(FrameType frame) { return {BackCell::Kind::Frame, frame}; }
constexpr BackCell NoBack() { return {}; }

struct BackRow {
  FrameType frame;
  std::array<BackCell, 4> cells;  // same column order as kNextTable
};

// Each Frame cell names the frame whose Next leads here in the same mode. For example, in create
// mode WL_FileSuper goes back to WL_EAT, because WL_EAT's create-mode Next leads to WL_FileSuper.
const std::array<BackRow, 17> kBackTable = {{
  {WL_LoadFile,      {NoBack(), To(WL_Home), To(WL_Home), NoBack()}},
  {WL_FilePWD,       {NoBack(), To(WL_LoadFile), To(WL_LoadFile), NoBack()}},
  {WL_VIDPWD,        {To(WL_Home), To(WL_Home), NoBack(), To(WL_Home)}},
  {WL_AdminPWD,      {To(WL_VIDPWD), To(WL_VIDPWD), NoBack(), To(WL_VIDPWD)}},
  {WL_DevPWD,        {To(WL_AdminPWD), To(WL_AdminPWD), NoBack(), To(WL_AdminPWD)}},
  {WL_ProductID,     {To(WL_DevPWD), To(WL_DevPWD), NoBack(), To(WL_DevPWD)}},
  {WL_MainKey,       {To(WL_ProductID), To(WL_ProductID), NoBack(), To(WL_ProductID)}},
  {WL_Data,          {To(WL_MainKey), To(WL_MainKey), NoBack(), To(WL_MainKey)}},
  {WL_EAT,           {To(WL_Data), To(WL_Data), NoBack(), To(WL_Data)}},
  {WL_FileModify,    {NoBack(), To(WL_EAT), NoBack(), NoBack()}},
  {WL_FileSuper,     {To(WL_EAT), To(WL_FileModify), NoBack(), NoBack()}},
  {WL_FileOperator,  {To(WL_FileSuper), To(WL_FileSuper), NoBack(), NoBack()}},
  {WL_SaveFile,      {To(WL_FileOperator), {BackCell::Kind::AfterSaveOptions}, NoBack(), NoBack()}},
  {WL_TLCcreateFINE, {To(WL_SaveFile), NoBack(), NoBack(), NoBack()}},
  {WL_TLCmodifyFINE, {NoBack(), {BackCell::Kind::AfterSave}, NoBack(), NoBack()}},
  {WL_Write,         {NoBack(), NoBack(), To(WL_FilePWD), NoBack()}},
  {WL_ManualFINE,    {NoBack(), NoBack(), NoBack(), To(WL_EAT)}},
}};
// clang-format on

const std::array<ModeStart, 4> kModeStarts = {{
    {WizardMode::WM_CreateTLC, WL_VIDPWD, 11, {u"ايجاد فايل تنظيمات...", u"Creatig Config File ..."}},
    {WizardMode::WM_ModifyTLC, WL_LoadFile, 11, {u"تغيير فايل تنظيمات...", u"Modifying Config File ..."}},
    {WizardMode::WM_WriteTLC, WL_LoadFile, 3, {u"برنامه ريزي قفل با فايل تنظيمات...", u"Programming with TLC ..."}},
    {WizardMode::WM_Manual, WL_VIDPWD, 8, {u"برنامه ريزي مرحله به مرحله...", u"Manual (step by step) programing ..."}},
}};

// Column of a working mode in the tables; nullopt for the mode page.
std::optional<std::size_t> ColumnOf(WizardMode mode) {
  // Other modes map to columns by their value minus one. This relies on WM_CreateTLC to WM_Manual
  // having the values 1 to 4, in the tables' column order.
  if (mode == WizardMode::WM_Home) return std::nullopt;
  return static_cast<std::size_t>(mode) - 1;
}

// Linear search on both flags.
const SaveOptionsRow& SaveOptionsRowFor(SaveOptions options) {
  for (const auto& row : kSaveOptionsTable)
    if (row.options.protect_pwd == options.protect_pwd && row.options.save_as == options.save_as) return row;
  return kSaveOptionsTable.back();
}

}  // namespace

// Shown when Next or Back is pressed on the mode page while no working mode is chosen.
const TextPair kModeMissingText = {u"نوع روال انتخاب نشده است", u"Please select wizard working mode!"};

// Finds the frame's row and the mode's column. It returns nullopt for the mode page, an unlisted
// frame or a None cell. For BySaveOptions cells it takes at_file_modify on WL_FileModify and
// at_file_operator otherwise; WL_FileOperator is the only other frame with such a cell.
std::optional<NextStep> NextStepFor(WizardMode mode, FrameType frame, SaveOptions options) {
  const auto column = ColumnOf(mode);
  if (!column) return std::nullopt;
  for (const auto& row : kNextTable) {
    if (row.frame != frame) continue;
    const NextCell& cell = row.cells[*column];
    switch (cell.kind) {
      case NextCell::Kind::None:
        return std::nullopt;
      case NextCell::Kind::Step:
        return cell.step;
      case NextCell::Kind::BySaveOptions: {
        const auto& by_options = SaveOptionsRowFor(options);
        return frame == WL_FileModify ? by_options.at_file_modify : by_options.at_file_operator;
      }
    }
  }
  return std::nullopt;
}

// Unlisted pairs and None cells give nullopt, which GoBack turns into WL_Start. The save page goes
// back to WL_FileModify when protect_pwd is set and to WL_FileOperator otherwise. WL_TLCmodifyFINE
// goes back to WL_SaveFile when save_as is set, and otherwise makes that same choice.
std::optional<FrameType> BackFrameFor(WizardMode mode, FrameType frame, SaveOptions options) {
  const auto column = ColumnOf(mode);
  if (!column) return std::nullopt;
  for (const auto& row : kBackTable) {
    if (row.frame != frame) continue;
    const BackCell& cell = row.cells[*column];
    switch (cell.kind) {
      case BackCell::Kind::None:
        return std::nullopt;
      case BackCell::Kind::Frame:
        return cell.frame;
      case BackCell::Kind::AfterSaveOptions:
        return options.protect_pwd ? WL_FileModify : WL_FileOperator;
      case BackCell::Kind::AfterSave:
        if (options.save_as) return WL_SaveFile;
        return options.protect_pwd ? WL_FileModify : WL_FileOperator;
    }
  }
  return std::nullopt;
}

// Level total for modify mode, taken from the matching save-options row.
std::uint8_t ModifyLevelCount(SaveOptions options) { return SaveOptionsRowFor(options).level_count; }

// WM_Home has no column, so it gets the first entry, the create mode.
const ModeStart& ModeStartFor(WizardMode mode) { return kModeStarts[ColumnOf(mode).value_or(0)]; }

// level_ counts the pages reached within a mode, starting at 1, and level_count_ is that mode's
// total. The mode page is level 1 of 1.
void ActionFlow::Start(WizardHost& host) {
  mode_ = WizardMode::WM_Home;
  level_count_ = 1;
  level_ = 1;
  frame_ = WL_Home;
  host.ShowFrame(frame_);
}

bool ActionFlow::GoNext(WizardHost& host) {
  // On the mode page, Next starts the chosen mode rather than looking up a step. No choice, or
  // WM_Home, shows the error and stays put.
  if (mode_ == WizardMode::WM_Home) {
    const auto chosen = host.ChosenMode();
    if (!chosen || *chosen == WizardMode::WM_Home) {
      host.ShowMessage(MessageKind::Error, kModeMissingText);
      return false;
    }
    BeginMode(*chosen, host);
    return true;
  }

  const SaveOptions options = host.CurrentSaveOptions();
  // The save options are fixed once Next leaves WL_FileModify, so the modify-mode total is
  // recomputed here, before the step is chosen.
  if (mode_ == WizardMode::WM_ModifyTLC && frame_ == WL_FileModify) level_count_ = ModifyLevelCount(options);
  const auto step = NextStepFor(mode_, frame_, options);
  if (!step) return false;
  // Done before either action runs.
  if (step->prefill_save_name) host.PrefillSaveFileName();
  // The follow-up action runs only if the first is accepted. If either refuses, the frame and
  // level stay as they were and false is returned.
  bool accepted = host.RunAction(step->action);
  if (accepted && step->then) accepted = host.RunAction(*step->then);
  if (!accepted) return false;
  Advance(step->next, host);
  return true;
}

// On the mode page with a mode chosen, Back goes to WL_Home. With no choice, the error is shown
// and `previous` stays WL_Start, which is then shown. Inside a mode, the Back table decides.
void ActionFlow::GoBack(WizardHost& host) {
  FrameType previous = WL_Start;
  if (mode_ == WizardMode::WM_Home) {
    const auto chosen = host.ChosenMode();
    if (chosen && *chosen != WizardMode::WM_Home) {
      previous = WL_Home;
    } else {
      host.ShowMessage(MessageKind::Error, kModeMissingText);
    }
  } else {
    previous = BackFrameFor(mode_, frame_, host.CurrentSaveOptions()).value_or(WL_Start);
  }
  if (previous == WL_Home) {
    level_count_ = 1;
    // Set to 2 so that the decrement below leaves 1, the same level Start gives the mode page.
    level_ = 2;
    mode_ = WizardMode::WM_Home;
  }
  // Back on the start screen would count below zero.
  if (level_ > 0) --level_;
  frame_ = previous;
  host.ShowFrame(frame_);
}

// Enters a mode directly, without the mode page. WM_Home only resets mode_ and shows no frame.
void ActionFlow::StartProcedure(WizardMode mode, WizardHost& host) {
  mode_ = WizardMode::WM_Home;
  if (mode == WizardMode::WM_Home) return;
  BeginMode(mode, host);
}

// level_ is set to 0 so that Advance's increment makes the mode's first page level 1. The total
// comes from the ModeStart entry, for example 3 for write mode.
void ActionFlow::BeginMode(WizardMode mode, WizardHost& host) {
  const ModeStart& start = ModeStartFor(mode);
  mode_ = mode;
  level_count_ = start.level_count;
  host.StartMode(mode);
  level_ = 0;
  Advance(start.first, host);
}

// Reaching WL_Home ends the mode. level_ is reset to 0, so the increment below gives 1, matching
// Start.
void ActionFlow::Advance(FrameType next, WizardHost& host) {
  if (next == WL_Home) {
    level_count_ = 1;
    level_ = 0;
    mode_ = WizardMode::WM_Home;
  }
  ++level_;
  frame_ = next;
  host.ShowFrame(frame_);
}

}  // namespace keywright

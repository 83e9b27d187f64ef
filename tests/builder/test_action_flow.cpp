// SPDX-License-Identifier: Apache-2.0
// The wizard engine walked path by path: every mode and every save option
// of the modify mode, forward to the end and Back from each frame.
#include <gtest/gtest.h>

#include "keywright/action_flow.h"
#include "scripted_wizard_host.h"

namespace keywright {
namespace {

using enum FrameType;
using enum StepAction;
using testing::ScriptedWizardHost;

// One wizard path. actions lists every action in the order it runs, and can be longer than frames
// when one Next press runs two actions.
struct PathCase {
  const char* name;
  WizardMode mode;
  SaveOptions options;
  std::vector<FrameType> frames;  // from the first frame to the end frame
  std::vector<StepAction> actions;  // run by the Next presses along the way
  // How many times PrefillSaveFileName is expected to be called during the walk; it is 1 only on
  // the overwrite paths.
  int prefills;
};

// The seven credential pages shared by the create, modify and manual modes, with their actions in
// the same order just below.
const std::vector<FrameType> kCredentialFrames = {WL_VIDPWD, WL_AdminPWD, WL_DevPWD, WL_ProductID,
                                                  WL_MainKey, WL_Data, WL_EAT};
const std::vector<StepAction> kCredentialActions = {ACT_VIDPWD, ACT_AdminPWD, ACT_DevPWD, ACT_ProductID,
                                                    ACT_MainKey, ACT_Data, ACT_EAT};

// Concatenates the parts in the order given.
template <typename T>
std::vector<T> Join(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<PathCase> Paths() {
  const std::vector<FrameType> open = {WL_LoadFile, WL_FilePWD};
  const std::vector<StepAction> open_actions = {ACT_LoadFile, ACT_FilePWD};
  // Every modify path shares the two file pages, the credential pages and WL_FileModify, and
  // always ends with ACT_TLCmodifyFINE. Only the tail after the modify page and the actions run
  // there depend on the save options.
  const auto modify = [&](const char* name, SaveOptions options, std::vector<FrameType> tail,
                          std::vector<StepAction> tail_actions, int prefills) {
    return PathCase{name,
                    WizardMode::WM_ModifyTLC,
                    options,
                    Join<FrameType>({open, kCredentialFrames, {WL_FileModify}, tail}),
                    Join<StepAction>({open_actions, kCredentialActions, tail_actions, {ACT_TLCmodifyFINE}}),
                    prefills};
  };
  // Index 0 is create and index 2 is modify with old passwords and overwrite; later tests pick
  // paths by these indexes. With old passwords and overwrite there is no save page: the save runs
  // on the same press as ACT_FileModify, so that path has 11 frames but 12 actions.
  return {
      {"create", WizardMode::WM_CreateTLC, {},
       Join<FrameType>({kCredentialFrames, {WL_FileSuper, WL_FileOperator, WL_SaveFile, WL_TLCcreateFINE}}),
       Join<StepAction>({kCredentialActions, {ACT_FileSuper, ACT_FileOperator, ACT_SaveFile, ACT_TLCcreateFINE}}), 0},
      modify("modify, old passwords, save as", {true, true}, {WL_SaveFile, WL_TLCmodifyFINE},
             {ACT_FileModify, ACT_SaveFile}, 0),
      modify("modify, old passwords, overwrite", {true, false}, {WL_TLCmodifyFINE}, {ACT_FileModify, ACT_SaveFile}, 1),
      modify("modify, new passwords, save as", {false, true},
             {WL_FileSuper, WL_FileOperator, WL_SaveFile, WL_TLCmodifyFINE},
             {ACT_FileModify, ACT_FileSuper, ACT_FileOperator, ACT_SaveFile}, 0),
      modify("modify, new passwords, overwrite", {false, false}, {WL_FileSuper, WL_FileOperator, WL_TLCmodifyFINE},
             {ACT_FileModify, ACT_FileSuper, ACT_FileOperator, ACT_SaveFile}, 1),
      {"write", WizardMode::WM_WriteTLC, {}, {WL_LoadFile, WL_FilePWD, WL_Write},
       {ACT_LoadFile, ACT_FilePWD, ACT_Write}, 0},
      {"manual", WizardMode::WM_Manual, {}, Join<FrameType>({kCredentialFrames, {WL_ManualFINE}}),
       Join<StepAction>({kCredentialActions, {ACT_ManualFINE}}), 0},
  };
}

// Start, choose the mode and press Next `presses` times.
void WalkTo(ActionFlow& flow, ScriptedWizardHost& host, const PathCase& path, std::size_t presses) {
  // Start puts the flow on the mode page before the mode and options are set, so the first press
  // reads them from the host.
  flow.Start(host);
  host.chosen_mode = path.mode;
  host.save_options = path.options;
  // One press goes from the mode page to frames[0]. After n presses the flow is on frames[n-1].
  for (std::size_t i = 0; i < presses; ++i) ASSERT_TRUE(flow.GoNext(host)) << path.name << " press " << i;
}

TEST(ActionFlowTest, EveryPathCountsFromOneToItsLevelCount) {
  for (const auto& path : Paths()) {
    ActionFlow flow;
    ScriptedWizardHost host;
    WalkTo(flow, host, path, 1);
    EXPECT_EQ(host.started, std::vector<WizardMode>{path.mode}) << path.name;
    for (std::size_t i = 0; i < path.frames.size(); ++i) {
      if (i > 0) {
        // Each later press moves one frame forward and runs the previous frame's actions.
        ASSERT_TRUE(flow.GoNext(host)) << path.name;
      }
      EXPECT_EQ(flow.CurrentFrame(), path.frames[i]) << path.name << " frame " << i;
      EXPECT_EQ(flow.CurrentLevel(), i + 1) << path.name << " frame " << i;
      EXPECT_EQ(flow.Mode(), path.mode) << path.name;
    }
    EXPECT_EQ(flow.LevelCount(), path.frames.size()) << path.name;
    // By the time the end frame is reached, every action except the final one has run.
    EXPECT_EQ(host.ran, std::vector<StepAction>(path.actions.begin(), path.actions.end() - 1)) << path.name;
    EXPECT_EQ(host.prefills, path.prefills) << path.name;

    // Next on the end frame returns to the mode page.
    ASSERT_TRUE(flow.GoNext(host));
    // The final action runs on the end frame's press, after which the flow resets to the mode page
    // at level 1 of 1.
    EXPECT_EQ(host.ran.back(), path.actions.back()) << path.name;
    EXPECT_EQ(flow.CurrentFrame(), WL_Home);
    EXPECT_EQ(flow.Mode(), WizardMode::WM_Home);
    EXPECT_EQ(flow.CurrentLevel(), 1);
    EXPECT_EQ(flow.LevelCount(), 1);
  }
}

TEST(ActionFlowTest, BackFromEveryFrameReturnsAlongThePath) {
  for (const auto& path : Paths()) {
    // i presses land on frames[i-1], so Back is tried from every frame, including the end frame.
    for (std::size_t i = 1; i <= path.frames.size(); ++i) {
      ActionFlow flow;
      ScriptedWizardHost host;
      WalkTo(flow, host, path, i);
      const auto ran_before = host.ran.size();
      flow.GoBack(host);
      EXPECT_EQ(host.ran.size(), ran_before) << "Back runs no action";
      // The modify mode's Back on the vendor code page skips the file pages.
      const bool to_mode_page =
          i == 1 || (path.mode == WizardMode::WM_ModifyTLC && path.frames[i - 1] == WL_VIDPWD);
      if (to_mode_page) {
        EXPECT_EQ(flow.CurrentFrame(), WL_Home) << path.name;
        EXPECT_EQ(flow.Mode(), WizardMode::WM_Home) << path.name;
        EXPECT_EQ(flow.LevelCount(), 1) << path.name;
        EXPECT_EQ(flow.CurrentLevel(), 1) << path.name;
      } else {
        // Otherwise Back goes to the previous frame, the level drops by one and the mode is kept.
        EXPECT_EQ(flow.CurrentFrame(), path.frames[i - 2]) << path.name << " from " << i;
        EXPECT_EQ(flow.CurrentLevel(), i - 1) << path.name << " from " << i;
        EXPECT_EQ(flow.Mode(), path.mode) << path.name;
      }
    }
  }
}

// For a frame that is not on a mode's table, both lookups return no step. WL_Home under WM_Home
// and WL_EATChart under create give no step either.
TEST(ActionFlowTest, CombinationsOutsideTheTablesGoNowhere) {
  EXPECT_FALSE(NextStepFor(WizardMode::WM_WriteTLC, WL_VIDPWD, {}).has_value());
  EXPECT_FALSE(NextStepFor(WizardMode::WM_CreateTLC, WL_FileModify, {}).has_value());
  EXPECT_FALSE(NextStepFor(WizardMode::WM_Manual, WL_FileSuper, {}).has_value());
  EXPECT_FALSE(NextStepFor(WizardMode::WM_Home, WL_Home, {}).has_value());
  EXPECT_FALSE(NextStepFor(WizardMode::WM_CreateTLC, WL_EATChart, {}).has_value());
  EXPECT_FALSE(BackFrameFor(WizardMode::WM_WriteTLC, WL_VIDPWD, {}).has_value());
  EXPECT_FALSE(BackFrameFor(WizardMode::WM_Manual, WL_LoadFile, {}).has_value());
  EXPECT_FALSE(BackFrameFor(WizardMode::WM_CreateTLC, WL_EATChart, {}).has_value());
}

TEST(ActionFlowTest, ModeStartsAndTheirActivityTexts) {
  // The texts are compared exactly as the engine holds them, character for character.
  EXPECT_EQ(ModeStartFor(WizardMode::WM_CreateTLC).activity.en, u"Creatig Config File ...");
  EXPECT_EQ(ModeStartFor(WizardMode::WM_ModifyTLC).activity.en, u"Modifying Config File ...");
  EXPECT_EQ(ModeStartFor(WizardMode::WM_WriteTLC).activity.fa, u"برنامه ريزي قفل با فايل تنظيمات...");
  EXPECT_EQ(ModeStartFor(WizardMode::WM_Manual).activity.en, u"Manual (step by step) programing ...");
}

// Without a chosen mode, Next fails both on the start screen and on the mode page. Each attempt
// shows one message and no mode is started.
TEST(ActionFlowTest, NextWithoutAChosenModeStays) {
  ActionFlow flow;
  ScriptedWizardHost host;
  EXPECT_FALSE(flow.GoNext(host));  // on the start screen
  EXPECT_EQ(flow.CurrentFrame(), WL_Start);
  flow.Start(host);
  EXPECT_FALSE(flow.GoNext(host));  // on the mode page
  EXPECT_EQ(flow.CurrentFrame(), WL_Home);
  EXPECT_EQ(flow.CurrentLevel(), 1);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].en, u"Please select wizard working mode!");
  EXPECT_EQ(host.messages[0].fa, u"نوع روال انتخاب نشده است");
  EXPECT_TRUE(host.started.empty());
}

// From the start screen a chosen mode starts at once. Manual has seven credential pages plus its
// end page, so eight levels.
TEST(ActionFlowTest, NextFromTheStartScreenStartsTheChosenMode) {
  ActionFlow flow;
  ScriptedWizardHost host;
  host.chosen_mode = WizardMode::WM_Manual;
  ASSERT_TRUE(flow.GoNext(host));
  EXPECT_EQ(flow.CurrentFrame(), WL_VIDPWD);
  EXPECT_EQ(flow.CurrentLevel(), 1);
  EXPECT_EQ(flow.LevelCount(), 8);
}

// With a mode chosen, Back on the mode page stays there. Without one it goes back to the start
// screen at level 0. Over these steps exactly one message is shown.
TEST(ActionFlowTest, BackOnTheModePage) {
  ActionFlow flow;
  ScriptedWizardHost host;
  flow.Start(host);
  host.chosen_mode = WizardMode::WM_CreateTLC;
  flow.GoBack(host);
  EXPECT_EQ(flow.CurrentFrame(), WL_Home);
  EXPECT_EQ(flow.CurrentLevel(), 1);

  host.chosen_mode.reset();
  flow.GoBack(host);
  EXPECT_EQ(flow.CurrentFrame(), WL_Start);
  EXPECT_EQ(flow.CurrentLevel(), 0);
  EXPECT_EQ(host.messages.size(), 1u);
  flow.GoBack(host);  // again on the start screen: the counter stays at 0
  EXPECT_EQ(flow.CurrentLevel(), 0);
}

// Three presses on the create path reach WL_DevPWD at level 3. A refused action leaves the frame,
// the level and the shown frames unchanged.
TEST(ActionFlowTest, RefusedActionChangesNothing) {
  ActionFlow flow;
  ScriptedWizardHost host;
  const PathCase create = Paths()[0];
  WalkTo(flow, host, create, 3);  // on the developer password page
  host.refusing[ACT_DevPWD] = true;
  const auto shown = host.shown.size();
  EXPECT_FALSE(flow.GoNext(host));
  EXPECT_EQ(flow.CurrentFrame(), WL_DevPWD);
  EXPECT_EQ(flow.CurrentLevel(), 3);
  EXPECT_EQ(host.shown.size(), shown);
}

// Ten presses reach WL_FileModify (2 file pages, 7 credential pages, then the modify page).
// Switching to new passwords with save as gives 10 + FileSuper, FileOperator, SaveFile and the end
// page = 14 levels. The count is set even though ACT_FileModify refuses and the frame does not
// move.
TEST(ActionFlowTest, SaveOptionsSetTheTotalBeforeTheirActionRuns) {
  ActionFlow flow;
  ScriptedWizardHost host;
  const PathCase modify = Paths()[2];  // old passwords, overwrite
  WalkTo(flow, host, modify, 10);
  ASSERT_EQ(flow.CurrentFrame(), WL_FileModify);
  host.save_options = {false, true};
  host.refusing[ACT_FileModify] = true;
  EXPECT_FALSE(flow.GoNext(host));
  EXPECT_EQ(flow.LevelCount(), 14);
  EXPECT_EQ(flow.CurrentFrame(), WL_FileModify);
}

// On this path the save runs on the modify page's press. If the save is refused the flow stays on
// WL_FileModify, and if ACT_FileModify is refused the save is never run.
TEST(ActionFlowTest, OverwriteWithOldPasswordsStopsWhenTheSaveFails) {
  ActionFlow flow;
  ScriptedWizardHost host;
  WalkTo(flow, host, Paths()[2], 10);
  host.refusing[ACT_SaveFile] = true;
  EXPECT_FALSE(flow.GoNext(host));
  EXPECT_EQ(flow.CurrentFrame(), WL_FileModify);
  EXPECT_EQ(host.ran.back(), ACT_SaveFile);

  host.refusing = {{ACT_FileModify, true}};
  host.ran.clear();
  EXPECT_FALSE(flow.GoNext(host));
  EXPECT_EQ(host.ran, std::vector<StepAction>{ACT_FileModify});  // no save after a refusal
}

// From the fourth credential page, choosing write mode in the procedure menu goes straight to its
// first page, at level 1 of 3.
TEST(ActionFlowTest, ProcedureMenuStartsAModeFromAnyFrame) {
  ActionFlow flow;
  ScriptedWizardHost host;
  WalkTo(flow, host, Paths()[0], 4);
  flow.StartProcedure(WizardMode::WM_WriteTLC, host);
  EXPECT_EQ(host.started.back(), WizardMode::WM_WriteTLC);
  EXPECT_EQ(flow.CurrentFrame(), WL_LoadFile);
  EXPECT_EQ(flow.CurrentLevel(), 1);
  EXPECT_EQ(flow.LevelCount(), 3);
  EXPECT_EQ(flow.Mode(), WizardMode::WM_WriteTLC);
}

}  // namespace
}  // namespace keywright

// SPDX-License-Identifier: Apache-2.0
// The step actions as tables: what each accepts or refuses in each mode,
// with which message, and what it stores. Then whole wizard runs through
// the engine with the real actions and real files.
#include <gtest/gtest.h>

#include <functional>

#include "config_files.h"
#include "keywright/dotted_text.h"
#include "latin_password.h"
#include "keywright/step_actions.h"
#include "recording_dialog.h"
#include "scripted_wizard_host.h"

namespace keywright {
namespace {

using enum StepAction;
using enum WizardMode;
using testing::RecordingDialog;
using testing::TempFolder;

// Tests StepActions::Run one action at a time, then runs whole wizard sessions through ActionFlow.
// A Fixture owns everything an action touches: the last error number, the WorkingConfig, the
// WizardRun, a RecordingDialog that logs error boxes, questions and activity texts, a flag
// callback, the Latin code page and a temporary folder. Each table row prepares PageValues and the
// Fixture, runs one action in one mode, and then compares the acceptance, the single error box,
// the single question and an optional check. WizardOverPages plugs the same actions into the flow.
// A file written in one mode can then be reopened in the next, while page values carry over
// between modes.
struct Fixture {
  StandaloneErrorNumber last_error;
  // config and actions hold references to members declared above them, so the members must stay in
  // this order.
  WorkingConfig config{last_error};
  WizardRun run;
  RecordingDialog dialog;
  // The rows read answer 6 as "item not set", 5 as "item set" and 132 as "no device selected".
  std::uint8_t flag_answer = 6;
  std::vector<std::uint16_t> flag_masks;
  // The flag callback captures this, so it records masks into and answers from the Fixture it was
  // built in.
  StepActions actions{config, run, last_error, dialog,
                      [this](std::uint16_t mask) {
                        flag_masks.push_back(mask);
                        return flag_answer;
                      },
                      LatinCodePage()};
  TempFolder folder;
};

struct ActionCase {
  const char* name;
  StepAction action;
  WizardMode mode;
  std::function<void(Fixture&, PageValues&)> prepare;
  bool accepted;
  // nullptr means no error box may be shown at all, and likewise for question.
  const char16_t* error = nullptr;     // English text of the error box, if one is shown
  const char16_t* question = nullptr;  // English text of the question, if one is asked
  std::function<void(const Fixture&)> check = nullptr;
};

// An untouched password field holds this: sixteen zero groups.
const std::u16string kZeros = u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";

// The mask's padding spaces are dropped on storing, and "pw" becomes the bytes 112.119 followed by
// zeros.
void Vid(Fixture&, PageValues& p) {
  p.vid_box = u"10 .20 .30 .40 ";
  p.curr_pwd_box = u"pw";
}
void ZeroVid(Fixture&, PageValues& p) {
  p.vid_box = u"0  .0  .0  .0  ";
  p.curr_pwd_box = u"pw";
}
// Copies both strings into the lambda, so the returned function outlives the arguments.
std::function<void(Fixture&, PageValues&)> Boxes(std::u16string a, std::u16string b) {
  return [a, b](Fixture&, PageValues& p) {
    p.password_box1 = a;
    p.password_box2 = b;
  };
}
// Sets the flag answer and the answer to any question, then runs more, which fills a valid vendor
// code and "pw" by default.
std::function<void(Fixture&, PageValues&)> Flag(std::uint8_t answer, bool yes = true,
                                                std::function<void(Fixture&, PageValues&)> more = Vid) {
  return [=](Fixture& f, PageValues& p) {
    f.flag_answer = answer;
    f.dialog.answer = yes;
    more(f, p);
  };
}
std::function<void(const Fixture&)> Masks(std::vector<std::uint16_t> masks) {
  return [masks](const Fixture& f) { EXPECT_EQ(f.flag_masks, masks); };
}

const std::vector<ActionCase>& Cases() {
  // In manual mode, the vendor-code step accepts an empty current password only when the flag says
  // no administrator password is set, and a typed one only when it is set. The item steps ask the
  // mask shown in Masks (4, 8, 32, 16) and, on answer 6, ask whether to go on. On 132, the
  // vendor-code step shows "No device was selected", and the administrator step refuses with no
  // box.
  static const std::vector<ActionCase> cases = {
      // Vendor code and current password, file modes.
      {"vid typed", ACT_VIDPWD, WM_CreateTLC, Vid, true, nullptr, nullptr,
       [](const Fixture& f) {
         EXPECT_EQ(f.config.VID(), u"10.20.30.40");
         EXPECT_EQ(f.config.CurrPWD(), u"112.119.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
       }},
      {"vid untouched mask", ACT_VIDPWD, WM_ModifyTLC, ZeroVid, false,
       u"Empty VID couldnot be used. Please enter\ryour own VID that allocated by manufacturer", nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.CurrPWD(), LatinPassword(u"pw")); }},
      {"vid emptied mask", ACT_VIDPWD, WM_CreateTLC, [](Fixture&, PageValues& p) { p.vid_box = u"   .   .   .   "; },
       false, u"Empty VID couldnot be used. Please enter\ryour own VID that allocated by manufacturer", nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.CurrPWD(), kZeros); }},
      {"vid in write mode", ACT_VIDPWD, WM_WriteTLC, Vid, false},
      // Manual mode asks the key whether it has an administrator password.
      {"manual, no admin password, none typed", ACT_VIDPWD, WM_Manual,
       Flag(6, true, [](Fixture&, PageValues& p) { p.vid_box = u"1.2.3.4"; }), true, nullptr, nullptr, Masks({4})},
      {"manual, no admin password, one typed", ACT_VIDPWD, WM_Manual, Flag(6), false,
       u"Admin PWD hasn't configured. Please use empty current password."},
      {"manual, admin password, none typed", ACT_VIDPWD, WM_Manual,
       Flag(5, true, [](Fixture&, PageValues& p) { p.vid_box = u"1.2.3.4"; }), false,
       u"Admin PWD has configured. Enter current Dedi admin password"},
      {"manual, admin password, typed", ACT_VIDPWD, WM_Manual, Flag(5), true, nullptr, nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.CurrPWD(), LatinPassword(u"pw")); }},
      {"manual, empty vid", ACT_VIDPWD, WM_Manual, Flag(5, true, ZeroVid), false,
       u"Empty VID couldnot be used. Please enter\ryour own VID that allocated by manufacturer", nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.CurrPWD(), kZeros); }},
      {"manual, no key selected", ACT_VIDPWD, WM_Manual, Flag(132), false, u"No device was selected"},
      // New passwords.
      {"admin password", ACT_AdminPWD, WM_CreateTLC, Boxes(u"Ab1", u"Ab1"), true, nullptr, nullptr,
       [](const Fixture& f) {
         // A = 65, b = 98 and '1' = 49. The plain text is also kept in the run for the developer
         // step's comparison.
         EXPECT_EQ(f.config.AdminPWD(), u"65.98.49.0.0.0.0.0.0.0.0.0.0.0.0.0");
         EXPECT_EQ(f.run.PlainAdminPWD, u"Ab1");
       }},
      {"admin confirm differs", ACT_AdminPWD, WM_ModifyTLC, Boxes(u"a", u"b"), false,
       u"Password and Confirm is not equal"},
      {"admin empty", ACT_AdminPWD, WM_CreateTLC, Boxes(u"", u""), false, u"Empty password could not be used"},
      {"admin empty, confirm typed", ACT_AdminPWD, WM_CreateTLC, Boxes(u"", u"b"), false,
       u"Empty password could not be used"},
      {"developer equals administrator", ACT_DevPWD, WM_CreateTLC,
       [](Fixture& f, PageValues& p) {
         // Equal plain passwords are refused, and the developer field stays all zeros.
         f.run.PlainAdminPWD = u"same";
         Boxes(u"same", u"same")(f, p);
       },
       false, u"Administrator and Developer passwords can not be equal.", nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.DevPWD(), kZeros); }},
      {"developer with the administrator's sixteen bytes", ACT_DevPWD, WM_CreateTLC,
       [](Fixture& f, PageValues& p) {
         // These differ only in the seventeenth character and are still refused as equal.
         f.run.PlainAdminPWD = u"0123456789abcdefX";
         Boxes(u"0123456789abcdefY", u"0123456789abcdefY")(f, p);
       },
       false, u"Administrator and Developer passwords can not be equal."},
      {"password the code page cannot hold", ACT_AdminPWD, WM_CreateTLC, Boxes(u"pa\u067Es", u"pa\u067Es"), false,
       u"The password cannot hold the character \"\u067E\": it is not in the code page windows-1252.", nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.AdminPWD(), kZeros); }},
      {"current password the code page cannot hold", ACT_VIDPWD, WM_CreateTLC,
       [](Fixture&, PageValues& p) {
         // The Farsi yeh is not in windows-1252, so the message names it, and the current password
         // is not stored.
         p.vid_box = u"10 .20 .30 .40 ";
         p.curr_pwd_box = u"\u06CC";
       },
       false, u"The password cannot hold the character \"\u06CC\": it is not in the code page windows-1252.", nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.CurrPWD(), kZeros); }},
      {"developer password", ACT_DevPWD, WM_ModifyTLC, Boxes(u"dev", u"dev"), true, nullptr, nullptr,
       [](const Fixture& f) {
         EXPECT_EQ(f.config.DevPWD(), LatinPassword(u"dev"));
         // In WM_WriteTLC, the page steps refuse without showing any box or question, as do the
         // write-mode rows above and below.
         EXPECT_EQ(f.run.PlainDevPWD, u"dev");
       }},
      {"admin in write mode", ACT_AdminPWD, WM_WriteTLC, Boxes(u"a", u"a"), false},
      // Manual mode checks that the key holds each item, and asks when it does not.
      {"manual admin set", ACT_AdminPWD, WM_Manual, Flag(5), true, nullptr, nullptr, Masks({4})},
      {"manual admin not set, go on", ACT_AdminPWD, WM_Manual, Flag(6, true), true, nullptr,
       u"Admin password hasn't set. Do want to continue without setting this item?"},
      {"manual admin not set, stay", ACT_AdminPWD, WM_Manual, Flag(6, false), false, nullptr,
       u"Admin password hasn't set. Do want to continue without setting this item?"},
      {"manual admin test failed", ACT_AdminPWD, WM_Manual, Flag(132), false},
      {"manual developer not set", ACT_DevPWD, WM_Manual, Flag(6, true), true, nullptr,
       u"Developer password hasn't set. Do want to continue without setting this item?", Masks({8})},
      {"manual product id not set", ACT_ProductID, WM_Manual, Flag(6, false), false, nullptr,
       u"Product ID hasn't set. Do want to continue without setting this item?", Masks({32})},
      {"manual main key not set", ACT_MainKey, WM_Manual, Flag(6, true), true, nullptr,
       u"Main AES key hasn't set. Do want to continue without setting this item?", Masks({16})},
      // Product identity, main key, data and permissions are stored as they are.
      {"product id", ACT_ProductID, WM_CreateTLC, [](Fixture&, PageValues& p) { p.pid_box = u"300.  2.  3.  4"; },
       true, nullptr, nullptr, [](const Fixture& f) { EXPECT_EQ(f.config.PID(), u"300.2.3.4"); }},
      {"main key", ACT_MainKey, WM_ModifyTLC, [](Fixture&, PageValues& p) { p.key_box = u"1  .2  .3"; }, true,
       nullptr, nullptr, [](const Fixture& f) { EXPECT_EQ(f.config.MainKEY(), u"1.2.3"); }},
      {"product id in write mode", ACT_ProductID, WM_WriteTLC, [](Fixture&, PageValues&) {}, false},
      {"data", ACT_Data, WM_CreateTLC, [](Fixture&, PageValues& p) { p.data_hex = u"4142"; }, true, nullptr, nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.DataHEXStr(), u"4142"); }},
      {"data in manual mode", ACT_Data, WM_Manual, [](Fixture&, PageValues& p) { p.data_hex = u"4142"; }, true,
       nullptr, nullptr, [](const Fixture& f) { EXPECT_EQ(f.config.DataHEXStr().size(), 800u); }},
      {"permissions", ACT_EAT, WM_ModifyTLC, [](Fixture&, PageValues& p) { p.permission_text = u"5.1.2"; }, true,
       nullptr, nullptr, [](const Fixture& f) { EXPECT_EQ(f.config.EAT(), u"5.1.2.0.0.0.0.0.0.0.0.0.0.0.0"); }},
      {"permissions in manual mode", ACT_EAT, WM_Manual,
       [](Fixture&, PageValues& p) { p.permission_text = u"5.1.2"; }, true, nullptr, nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.config.EAT(), u"4.2.2.4.2.2.4.2.2.4.2.2.4.2.2"); }},
      // Files.
      {"no file to open", ACT_LoadFile, WM_WriteTLC, [](Fixture&, PageValues&) {}, false,
       u"Please choose your file to open"},
      {"file to open", ACT_LoadFile, WM_ModifyTLC, [](Fixture&, PageValues& p) { p.open_file_name = "a.tlc"; }, true},
      {"no save choice", ACT_FileModify, WM_ModifyTLC, [](Fixture&, PageValues&) {}, false,
       u"Please select your choice"},
      {"overwrite confirmed", ACT_FileModify, WM_ModifyTLC,
       [](Fixture&, PageValues& p) { p.overwrite = true; }, true, nullptr,
       u"Configuration will overwrite on old file. Are you sure to continue?"},
      {"overwrite declined", ACT_FileModify, WM_ModifyTLC,
       [](Fixture& f, PageValues& p) {
         // Declining the overwrite question refuses the step with no error box.
         f.dialog.answer = false;
         p.overwrite = true;
       },
       false, nullptr, u"Configuration will overwrite on old file. Are you sure to continue?"},
      {"save as", ACT_FileModify, WM_ModifyTLC, [](Fixture&, PageValues& p) { p.save_options.save_as = true; }, true},
      {"supervisor password", ACT_FileSuper, WM_CreateTLC, Boxes(u"sup", u"sup"), true, nullptr, nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.run.FileSuperPWD, u"sup"); }},
      {"empty supervisor password", ACT_FileSuper, WM_CreateTLC, Boxes(u"", u""), true},
      {"supervisor confirm differs", ACT_FileSuper, WM_CreateTLC, Boxes(u"a", u""), false,
       u"Password and Confirm is not equal"},
      {"operator password", ACT_FileOperator, WM_CreateTLC, Boxes(u"op", u"op"), true, nullptr, nullptr,
       [](const Fixture& f) { EXPECT_EQ(f.run.FileOperatorPWD, u"op"); }},
      {"operator equals supervisor", ACT_FileOperator, WM_ModifyTLC,
       [](Fixture& f, PageValues& p) {
         f.run.FileSuperPWD = u"x";
         Boxes(u"x", u"x")(f, p);
       },
       false, u"Supervisor and Operator passwords can not be equal."},
      {"operator stored as the supervisor's bytes", ACT_FileOperator, WM_CreateTLC,
       [](Fixture& f, PageValues& p) {
         // An operator password of "'" therefore stores the same byte and is refused. Two empty
         // file passwords are refused the same way, although an empty supervisor password alone is
         // accepted.
         f.run.FileSuperPWD = u"\u0627";  // the file keeps its low byte, 0x27
         Boxes(u"'", u"'")(f, p);
       },
       false, u"Supervisor and Operator passwords can not be equal."},
      {"both file passwords empty", ACT_FileOperator, WM_CreateTLC, Boxes(u"", u""), false,
       u"Supervisor and Operator passwords can not be equal."},
      {"operator confirm differs", ACT_FileOperator, WM_CreateTLC, Boxes(u"a", u"b"), false,
       u"Password and Confirm is not equal"},
      {"no file to save", ACT_SaveFile, WM_CreateTLC, [](Fixture&, PageValues&) {}, false,
       u"Please select target file name"},
      {"save to another type", ACT_SaveFile, WM_CreateTLC,
       [](Fixture& f, PageValues& p) { p.save_file_name = f.folder.Path("config.doc"); }, false,
       u"Invalid lock config file type", nullptr, [](const Fixture& f) { EXPECT_EQ(f.last_error.Get(), 72); }},
      {"end frames and write page", ACT_TLCcreateFINE, WM_CreateTLC, [](Fixture&, PageValues&) {}, true},
  };
  // The product identity and main key keep their numbers as typed, spaces removed, so 300 passes.
  // In manual mode the data and permission steps accept but ignore the page: the data stays 800
  // hex characters and the permission text stays the default. Saving to a non-.tlc name sets error
  // number 72.
  return cases;
}

// Each row gets a fresh Fixture and PageValues. Only Error boxes are counted, so Information boxes
// never fail a row. The check runs last, after the action.
TEST(StepActionsTest, EachActionAcceptsOrRefusesWithItsMessage) {
  for (const ActionCase& c : Cases()) {
    Fixture f;
    PageValues pages;
    c.prepare(f, pages);
    EXPECT_EQ(f.actions.Run(c.action, c.mode, pages), c.accepted) << c.name;
    const auto errors = std::count_if(f.dialog.shown.begin(), f.dialog.shown.end(),
                                      [](const auto& s) { return s.kind == MessageKind::Error; });
    if (c.error) {
      ASSERT_EQ(errors, 1) << c.name;
      EXPECT_EQ(f.dialog.shown.back().text.en, c.error) << c.name;
      EXPECT_FALSE(f.dialog.shown.back().text.fa.empty()) << c.name;
    } else {
      EXPECT_EQ(errors, 0) << c.name;
    }
    if (c.question) {
      ASSERT_EQ(f.dialog.asked.size(), 1u) << c.name;
      EXPECT_EQ(f.dialog.asked[0].en, c.question) << c.name;
    } else {
      EXPECT_TRUE(f.dialog.asked.empty()) << c.name;
    }
    if (c.check) c.check(f);
  }
}

// The dialog keeps every box in one Fixture. The first run's differing boxes and the second run's
// 132 flag answer give two error boxes in order.
TEST(StepActionsTest, FarsiTextsGoWithTheirEnglishOnes) {
  Fixture f;
  PageValues pages;
  pages.password_box1 = u"a";
  pages.password_box2 = u"b";
  f.actions.Run(ACT_AdminPWD, WM_CreateTLC, pages);
  f.flag_answer = 132;
  f.actions.Run(ACT_VIDPWD, WM_Manual, pages);
  ASSERT_EQ(f.dialog.shown.size(), 2u);
  EXPECT_EQ(f.dialog.shown[0].text.fa, u"گذرواژه و تكرار آن برابر نيست");
  EXPECT_EQ(f.dialog.shown[1].text.fa, u"دستگاهي انتخاب نشده است");
}

// Opening with the file password: statuses, the file name kept, and the activity text.
TEST(StepActionsTest, FilePasswordOpensTheChosenFile) {
  struct OpenCase {
    WizardMode mode;
    const char16_t* password;
    bool accepted;
    MessageKind kind;
    const char16_t* message;
    const char16_t* activity;
  };
  // The supervisor password opens the file in both modes. The operator password opens it for
  // programming but is refused in modify mode. A wrong password is refused. Each case shows
  // exactly one box and one activity text.
  const OpenCase cases[] = {
      {WM_ModifyTLC, u"sup", true, MessageKind::Information, u"File has been opened by supervisor access level",
       u"Modifying "},
      {WM_WriteTLC, u"sup", true, MessageKind::Information, u"File has been opened by supervisor access level",
       u"Programming with "},
      {WM_ModifyTLC, u"op", false, MessageKind::Error,
       u"File has been openned by Operator access level and could not be modify", u"Modifying "},
      {WM_WriteTLC, u"op", true, MessageKind::Information, u"File has been opened by Operator access level",
       u"Programming with "},
      {WM_WriteTLC, u"wrong", false, MessageKind::Error,
       u"Error in opening file. The password may be incorrect or file type is incomptible", u"Programming with "},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Saved from the fixture's empty configuration with supervisor password "sup" and operator
    // password "op".
    ASSERT_TRUE(f.config.SaveConfigFile(f.folder.Path("box.tlc"), u"sup", u"op"));
    PageValues pages;
    pages.open_file_name = f.folder.Path("box.tlc");
    pages.file_password = c.password;
    EXPECT_EQ(f.actions.Run(ACT_FilePWD, c.mode, pages), c.accepted) << QString::fromUtf16(c.password).toStdString();
    ASSERT_EQ(f.dialog.shown.size(), 1u);
    EXPECT_EQ(f.dialog.shown[0].kind, c.kind);
    EXPECT_EQ(f.dialog.shown[0].text.en, c.message);
    // The loaded file name is set only on acceptance. On refusal, the activity text is just the
    // mode's prefix.
    const QString loaded = c.accepted ? pages.open_file_name : QString();
    EXPECT_EQ(f.run.LoadedFileName, loaded);
    ASSERT_EQ(f.dialog.activity.size(), 1u);
    EXPECT_EQ(f.dialog.activity[0].en, std::u16string(c.activity) + loaded.toStdU16String());
  }
}

TEST(StepActionsTest, SaveUsesTheRunsPasswordsOrTheLoadedOnes) {
  Fixture f;
  ASSERT_TRUE(f.config.SaveConfigFile(f.folder.Path("old.tlc"), u"old-sup", u"old-op"));
  // The run's own file passwords are then set to other values, so each save shows which pair it
  // used.
  ASSERT_EQ(f.config.OpenConfigFile(f.folder.Path("old.tlc"), u"old-sup"), open_status::kSupervisor);
  f.run.FileSuperPWD = u"new-sup";
  f.run.FileOperatorPWD = u"new-op";

  PageValues pages;
  pages.save_file_name = f.folder.Path("kept.tlc");
  pages.save_options.protect_pwd = true;
  // In modify mode with protect_pwd set, the save keeps the opened file's passwords, so kept.tlc
  // opens with "old-op".
  ASSERT_TRUE(f.actions.Run(ACT_SaveFile, WM_ModifyTLC, pages));
  EXPECT_EQ(f.dialog.shown.back().text.en, u"File has been saved");
  EXPECT_EQ(f.dialog.shown.back().kind, MessageKind::Information);
  pages.save_file_name = f.folder.Path("new.tlc");
  ASSERT_TRUE(f.actions.Run(ACT_SaveFile, WM_CreateTLC, pages));  // the box counts in modify mode only

  // Reopening through the same config shows which password pair each file got.
  EXPECT_EQ(f.config.OpenConfigFile(f.folder.Path("kept.tlc"), u"old-op"), open_status::kOperator);
  EXPECT_EQ(f.config.OpenConfigFile(f.folder.Path("new.tlc"), u"new-op"), open_status::kOperator);
  EXPECT_EQ(f.config.OpenConfigFile(f.folder.Path("new.tlc"), u"old-sup"), open_status::kRefused);
}

// The window's part, without widgets: pages as values, actions for real.
class WizardOverPages : public testing::ScriptedWizardHost {
 public:
  // Holds a reference, so the Fixture must outlive the host.
  explicit WizardOverPages(Fixture& f) : f_(f) {}
  ActionFlow flow;
  PageValues pages;

  // Only the config, the run and the three file fields are reset. The other page values carry over
  // to the next mode, just as the widgets would keep them.
  void StartMode(WizardMode mode) override {
    ScriptedWizardHost::StartMode(mode);
    f_.config.ResetConfig();
    f_.run.Clear();
    pages.open_file_name.clear();
    pages.save_file_name.clear();
    pages.file_password.clear();
  }
  SaveOptions CurrentSaveOptions() override { return pages.save_options; }
  void PrefillSaveFileName() override { pages.save_file_name = f_.run.LoadedFileName; }
  // The base class records the action, then the real action runs in the flow's current mode.
  bool RunAction(StepAction action) override {
    ScriptedWizardHost::RunAction(action);
    return f_.actions.Run(action, flow.Mode(), pages);
  }
  // On failure, prints the frame the flow stopped on, as a number.
  void Next() { ASSERT_TRUE(flow.GoNext(*this)) << int(flow.CurrentFrame()); }
  void Passwords(std::u16string both) {
    pages.password_box1 = both;
    pages.password_box2 = both;
  }

 private:
  Fixture& f_;
};

// Each Next accepts the page just filled. The create run passes eleven levels and saves to a name
// with an uppercase .TLC extension.
TEST(StepActionsTest, CreateThenModifyInPlaceThenOpenForProgramming) {
  Fixture f;
  WizardOverPages w(f);
  w.chosen_mode = WM_CreateTLC;
  w.flow.Start(w);
  w.Next();
  w.pages.vid_box = u"10 .20 .30 .40 ";
  w.Next();
  w.Passwords(u"admin");
  w.Next();
  w.Passwords(u"developer");
  w.Next();
  w.pages.pid_box = u"1.2.3.4";
  w.Next();
  w.pages.key_box = u"9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9";
  w.Next();
  w.pages.data_hex = std::u16string(800, u'7');
  w.Next();
  w.pages.permission_text = u"5.1.2.4.2.2.4.2.2.4.2.2.4.2.2";
  w.Next();
  w.Passwords(u"sup");
  w.Next();
  w.Passwords(u"op");
  w.Next();
  w.pages.save_file_name = f.folder.Path("made.TLC");
  w.Next();
  EXPECT_EQ(w.flow.CurrentFrame(), FrameType::WL_TLCcreateFINE);
  EXPECT_EQ(w.flow.CurrentLevel(), 11);
  // A snapshot of the created record, compared with the programming-mode record at the end.
  const TokenDetail created = f.config.Record();

  // Modify with the old passwords and overwrite: saved on leaving the options page.
  w.chosen_mode = WM_ModifyTLC;
  // From the finish frame, Next returns to the mode page, and the next Next starts modify mode.
  w.Next();  // back to the mode page
  w.Next();
  w.pages.open_file_name = f.folder.Path("made.TLC");
  w.Next();
  w.pages.file_password = u"sup";
  // Opening with "sup" loads the file's values into the config.
  w.Next();
  EXPECT_EQ(f.config.VID(), u"10.20.30.40");
  w.pages.vid_box = u"10.20.30.41";
  // The seven pages are vendor code, administrator, developer, product identity, main key, data
  // and permissions. Only pages 1 and 2 get new passwords, and vid_box was set just before.
  for (int page = 0; page < 7; ++page) {
    if (page == 1) w.Passwords(u"admin2");
    if (page == 2) w.Passwords(u"developer2");
    w.Next();
  }
  ASSERT_EQ(w.flow.CurrentFrame(), FrameType::WL_FileModify);
  // Overwrite saves over made.TLC when leaving the options page. With protect_pwd, the file keeps
  // "sup" and "op", and the operator password later opens it.
  w.pages.overwrite = true;
  w.pages.save_options.protect_pwd = true;
  w.Next();
  EXPECT_EQ(w.flow.CurrentFrame(), FrameType::WL_TLCmodifyFINE);
  EXPECT_EQ(w.flow.CurrentLevel(), 11);
  EXPECT_EQ(w.flow.LevelCount(), 11);

  // Program-from-file mode opens it with the operator password.
  w.chosen_mode = WM_WriteTLC;
  // StartMode cleared the file name and password, so both are typed again.
  w.Next();
  w.Next();
  w.pages.open_file_name = f.folder.Path("made.TLC");
  w.Next();
  w.pages.file_password = u"op";
  w.Next();
  EXPECT_EQ(w.flow.CurrentFrame(), FrameType::WL_Write);
  EXPECT_TRUE(f.config.RWProtect());
  // The other pages still held the values from the create run, so only the vendor code and the two
  // passwords differ, plus RWProtect.
  TokenDetail expected = created;
  expected.VID = u"10.20.30.41";
  expected.AdminPWD = LatinPassword(u"admin2");
  expected.DevPWD = LatinPassword(u"developer2");
  expected.RWProtect = true;
  EXPECT_EQ(f.config.Record(), expected);
}

}  // namespace
}  // namespace keywright

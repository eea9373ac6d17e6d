// The debug-mode debugger over a running game, headless: the form made at the game's start reads
// "Debug.ini" at its first refresh, shows and fills its windows over a few frames, acts on what the user
// does in its window, and writes its settings back when it closes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/input/IO_Main.h"
#include "engine/debug/Debug_Frame.h"
#include "engine/debug/Debug_Services.h"
#include "engine/debug/DebugInfo_Window.h"
#include "engine/core/Files/IniFile.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "Host/DebugUi/DebugUi.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Clipboard.h"
#include "app/frame/FrameTestSupport.h"
#include "support/SaveAreaFixture.h"

namespace {

using frametest::At;
using frametest::Obj;
using frametest::On;

// Runs a small game with one actor and drives the debugger form through queued UI actions, with
// dialogs answered from a queue. SetUp enters temporary folders and turns debug mode on before a
// test calls Start, and the form then reads its settings from Debug.ini in the save folder. Tests
// check the form's watches, labels and info windows after frames or actions, and the ini text
// after the form is gone. Run settings, the dialog queue and the form are shared by the whole
// process, so TearDown puts them back.
class DebugWindows : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Variable_BuiltIn_Init();
    folders.Enter();
    Runner_Settings().debugMode = 1;
    Runner_Settings().debugOverlayFlags = kOverlayBarsShown;
    Dialogs_SetHeadless(true);
    Dialogs_ClearQueue();
    // The actor's create event gives it hp = 5; the game has the global g = 2.5.
    frametest::gActions[0] = [](CInstance* self) {
      SValue v{};
      Value_SetReal(&v, 5);
      self->VariableList()->Write(Code_Variable_LookupOrAdd("hp"), -1, &v);
      Value_SetReal(&v, 2.5);
      Variable_WriteGlobal(Code_Variable_LookupOrAdd("g"), -1, &v);
    };
    game.objects.push_back(Obj("actor", {On(ev_create, 0, 0)}));
    game.rooms.push_back(frametest::Room("r0", {At(0, 40, 50)}));
  }
  void TearDown() override {
    FrameTest::TearDown();
    // Deleting the form writes Debug.ini into the save folder, so this has to come before
    // folders.Leave().
    DebugForm_Delete();
    Runner_Settings().debugMode = 0;
    Runner_Settings().debugOverlayFlags = 0;
    Dialogs_ClearQueue();
    folders.Leave();
  }

  // Binary mode keeps the \r\n line ends exactly as the test gives them.
  void WriteIni(const std::string& text) { std::ofstream(folders.save + "/Debug.ini", std::ios::binary) << text; }
  std::string ReadIni() {
    std::ifstream in(folders.save + "/Debug.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The queued action is carried out by DebugForm_Present, so its effects can be checked as soon
  // as this returns. A dialog answer must be queued before the call, because the command asks for
  // it while it runs.
  static void Act(DebugUiActionKind kind, int32_t panel, int32_t value = 0, bool extend = false) {
    DebugUi_PushAction(DebugUiAction{kind, panel, value, extend});
    DebugForm_Present();
  }
  // Gives the first row with that name in list 0, or -1 when there is none. Names can repeat:
  // mouse_button fills both rows 2 and 3 of the globals window.
  static int32_t RowOf(const CDebugInfoWindow& w, const char* name) {
    const std::vector<std::string>& names = w.Rows(0);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int32_t>(i);
    return -1;
  }

  SaveAreaFolders folders;
};

TEST_F(DebugWindows, TheFormFollowsTheGameAndKeepsItsSettingsInDebugIni) {
  // The watch reads hp of instance 100001, which the create event sets to 5, so its value becomes
  // 5 * 2 = 10. Section LocalsWindow3 ties window 3 to the same instance.
  WriteIni("[DebugForm]\r\nNumWatches=1\r\nWatch0=(100001).hp * 2\r\n[GlobalsWindow]\r\nVisible=true\r\n"
           "[LocalsWindow3]\r\nVisible=true\r\nInstanceID=100001\r\n");
  ASSERT_TRUE(Start());
  CDebugForm* form = DebugForm_Get();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->Shown()) << "made hidden";
  Frames(3);
  DebugForm_Present();
  DebugForm_Present();
  EXPECT_TRUE(form->SettingsLoaded());
  EXPECT_TRUE(form->Shown());
  EXPECT_TRUE(DebugUi_IsShown());
  EXPECT_EQ(form->Label(kDebugLabelInstances), "inst: 1");
  // The label ends after its prefix when no instance lies under the mouse.
  EXPECT_EQ(form->Label(kDebugLabelMouse), "mouse id: ");
  ASSERT_EQ(form->Watches().Count(), 1);
  EXPECT_EQ(form->Watches().At(0).value, "10");

  // The globals window without a placement is cascaded from the form (8 right, 32 down per window).
  const CDebugInfoWindow& globals = form->Window(kDebugGlobalsWindow);
  EXPECT_TRUE(globals.state.visible);
  // The form's corner is at (8, 8) and this is the first window shown, which gives 16 and 40. The
  // same numbers are looked for in the written ini text further down.
  EXPECT_EQ(globals.state.left, 8 + 8);
  EXPECT_EQ(globals.state.top, 8 + 32);
  ASSERT_GE(globals.RowCount(), 25);
  EXPECT_EQ(globals.Rows(0)[2], "mouse_button");
  EXPECT_EQ(globals.Rows(0)[3], "mouse_button");
  // A real with a fraction is shown with two decimals, while a whole one, such as hp below, is
  // shown without.
  EXPECT_EQ(globals.Rows(1)[RowOf(globals, "g")], "2.50");

  const CDebugInfoWindow& locals = form->Window(3);
  EXPECT_TRUE(locals.state.visible);
  EXPECT_EQ(locals.title, "Instance Var: actor (100001)");
  EXPECT_EQ(locals.Rows(0)[0], "x");
  // The room places the actor at (40, 50).
  EXPECT_EQ(locals.Rows(1)[0], "40");
  EXPECT_EQ(locals.Rows(1)[RowOf(locals, "y")], "50");
  int32_t hp = RowOf(locals, "hp");
  // Rows count from 0, so the fixed ones fill 0 to 48 and the first own variable is row 49.
  ASSERT_EQ(hp, 49) << "the instance's own variables follow the 49 fixed rows";
  EXPECT_EQ(locals.Rows(1)[hp], "5");

  // Double-clicking hp adds the watch (100001).hp.
  Act(DebugUiActionKind::Activate, 3, hp);
  ASSERT_EQ(form->Watches().Count(), 2);
  EXPECT_EQ(form->Watches().At(1).expression, "(100001).hp");
  EXPECT_EQ(form->Watches().At(1).value, "5");

  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdShowInstances);
  const CDebugInfoWindow& instances = form->Window(kDebugInstancesWindow);
  EXPECT_TRUE(instances.state.visible);
  EXPECT_EQ(instances.Rows(0), std::vector<std::string>{"100001"});
  EXPECT_EQ(instances.Rows(1), std::vector<std::string>{"actor"});
  EXPECT_EQ(instances.Rows(2), std::vector<std::string>{"<undefined>"});
  // Asked for the instance by object name, its locals window is the one already showing it.
  Dialogs_QueueAnswer(DialogAnswer{true, 1, "actor", ""});
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdShowLocals);
  EXPECT_EQ(Dialogs_LastShown().caption, "Showing Local Variables.");
  // Window 4 would be the next locals window. It stays hidden because window 3 already shows the
  // instance, so no second view is opened.
  EXPECT_FALSE(form->Window(4).state.visible);

  // The newest console line comes first; Control+C copies the selected rows.
  DebugConsole->Output("first line\n");
  DebugConsole->Output("second line\n");
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdShowMessages);
  EXPECT_EQ(form->Window(kDebugMessagesWindow).Rows(0)[0], "second line");
  // One output call may hold several lines. Each becomes its own row without its \r\n, and the
  // last line of the text ends up on top.
  form->OnConsoleOutput("two\r\nlines\n");
  EXPECT_EQ(form->Window(kDebugMessagesWindow).Rows(0)[0], "lines");
  EXPECT_EQ(form->Window(kDebugMessagesWindow).Rows(0)[1], "two");
  // A single line is cut to 4096 characters.
  form->OnConsoleOutput(std::string(5000, 'a').c_str());
  EXPECT_EQ(form->Window(kDebugMessagesWindow).Rows(0)[0].size(), 4096u);
  // The two lines are written again so that they are rows 0 and 1 once more, above the rows the
  // checks before have added.
  DebugConsole->Output("first line\n");
  DebugConsole->Output("second line\n");
  Act(DebugUiActionKind::Select, kDebugMessagesWindow, 1);
  // Extending keeps row 1 selected. The copy follows the row order and not the order of selecting,
  // so row 0, "second line", comes first, and a newline ends each row.
  Act(DebugUiActionKind::Select, kDebugMessagesWindow, 0, true);
  Act(DebugUiActionKind::Copy, kDebugMessagesWindow);
  std::string copied;
  Clipboard_GetText(&copied);
  EXPECT_EQ(copied, "second line\nfirst line\n");

  // Pause holds the frames, Step runs one, Run goes on.
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdPause);
  EXPECT_TRUE(Run_IsPaused());
  // Taken after the pause, so the two calls that follow must leave it as it is, and Step must
  // raise it by exactly one.
  int32_t frame = Globals_Run().frameNumber;
  Frames(2);
  EXPECT_EQ(Globals_Run().frameNumber, frame);
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdStep);
  // The stepped frame runs inside Act itself; no call to Frames is needed.
  EXPECT_EQ(Globals_Run().frameNumber, frame + 1);
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdRun);
  EXPECT_FALSE(Run_IsPaused());

  // Check item 0 is the frame-rate box. It clears the overlay flag at once, and the ini later
  // holds FPSVisible=false.
  Act(DebugUiActionKind::Check, kDebugFormPanel, 0);
  EXPECT_EQ(Runner_Settings().debugOverlayFlags & kOverlayBarsShown, 0u);
  // Closing an info window only hides it, whereas closing the form's own panel deletes the form.
  Act(DebugUiActionKind::Close, kDebugInstancesWindow);
  EXPECT_FALSE(instances.state.visible);

  DebugForm_Delete();
  EXPECT_FALSE(DebugUi_IsOpen());
  std::string ini = ReadIni();
  for (const char* line : {"FPSVisible=false", "NumWatches=2", "Watch0=(100001).hp * 2", "Watch1=(100001).hp",
                           "[GlobalsWindow]", "left=16", "top=40", "InstanceID=100001"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
  IniFile* written = new IniFile();
  written->OpenFromString(ini.c_str());
  EXPECT_STREQ(written->ReadString("InstancesWindow", "Visible", ""), "false");
  // A hidden window is saved as not visible and without a placement, so it has no left key.
  EXPECT_EQ(written->FindKey("InstancesWindow", "left"), nullptr);
  EXPECT_STREQ(written->ReadString("MessagesWindow", "Visible", ""), "true");
  delete written;

  // The next form starts from what was written.
  Runner_Settings().debugOverlayFlags = kOverlayBarsShown;
  form = DebugForm_Create();
  // The new form loads its settings during a frame, so the checks have to wait for one.
  Frames(1);
  DebugForm_Present();
  EXPECT_EQ(Runner_Settings().debugOverlayFlags & kOverlayBarsShown, 0u);
  EXPECT_FALSE(form->FpsChecked());
  ASSERT_EQ(form->Watches().Count(), 2);
  EXPECT_EQ(form->Watches().At(1).expression, "(100001).hp");
  EXPECT_EQ(form->Window(kDebugGlobalsWindow).state.left, 16);
  EXPECT_TRUE(form->Window(3).state.visible);
  EXPECT_EQ(form->Window(3).state.instanceId, 100001);
}

TEST_F(DebugWindows, ClosingTheDebuggerWindowDeletesTheFormAndResumesThePausedGame) {
  ASSERT_TRUE(Start());
  Frames(1);
  ASSERT_NE(DebugForm_Get(), nullptr);
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdPause);
  EXPECT_TRUE(Run_IsPaused());
  // Closing the main panel while paused must also lift the pause, or the game would stand still
  // with no form left to resume it. The run flag stays 1, so the game goes on.
  Act(DebugUiActionKind::Close, kDebugFormPanel);
  EXPECT_EQ(DebugForm_Get(), nullptr);
  EXPECT_FALSE(Run_IsPaused());
  EXPECT_EQ(Runner_Settings().runFlag, 1);
  // This test writes no ini text itself, so the line found here was written by the close.
  EXPECT_NE(ReadIni().find("NumWatches=0"), std::string::npos);
}

TEST_F(DebugWindows, WatchCommandsAskForTheirTextAndTheMouseLabelNamesTheInstanceUnderIt) {
  ASSERT_TRUE(Start());
  Frames(1);
  CDebugForm* form = DebugForm_Get();
  ASSERT_NE(form, nullptr);
  Dialogs_QueueAnswer(DialogAnswer{true, 1, "(100001).hp", ""});
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdAddWatch);
  EXPECT_EQ(Dialogs_LastShown().caption, "Provide an expression");
  EXPECT_EQ(Dialogs_LastShown().text, "Please type in the expression");
  Dialogs_QueueAnswer(DialogAnswer{true, 1, "1/3", ""});
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdAddWatch);
  ASSERT_EQ(form->Watches().Count(), 2);
  EXPECT_EQ(form->Watches().At(0).value, "5");
  // A fraction that does not end is shown with ten decimals, unlike 2.5, which is shown as 2.50.
  EXPECT_EQ(form->Watches().At(1).value, "0.3333333333");

  // Change asks with the selected watch's text; the wheel and Delete act on the watch list.
  Act(DebugUiActionKind::Select, kDebugFormPanel, 0);
  Dialogs_QueueAnswer(DialogAnswer{true, 1, "2.5", ""});
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdChangeWatch);
  EXPECT_EQ(Dialogs_LastShown().caption, "Provide an expression.");
  EXPECT_EQ(Dialogs_LastShown().defaultText, "(100001).hp");
  EXPECT_EQ(form->Watches().At(0).value, "2.50");
  // The first field false stands for Cancel; the empty text must not replace the expression.
  Dialogs_QueueAnswer(DialogAnswer{false, 0, "", ""});
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdChangeWatch);
  EXPECT_EQ(form->Watches().At(0).expression, "2.5") << "Cancel keeps the text";
  // A positive wheel value moves down the watch list, from 0 to 1. In the info windows the same
  // value moves up.
  Act(DebugUiActionKind::Wheel, kDebugFormPanel, 120);
  EXPECT_EQ(form->SelectedWatch(), 1);
  Act(DebugUiActionKind::Wheel, kDebugFormPanel, 120);
  EXPECT_EQ(form->SelectedWatch(), 1) << "the last row at most";
  // Row 1, the 1/3 watch, is selected at this point, so the changed first watch is the one that
  // remains.
  Act(DebugUiActionKind::Delete, kDebugFormPanel);
  ASSERT_EQ(form->Watches().Count(), 1);
  EXPECT_EQ(form->Watches().At(0).expression, "2.5");
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdClearWatches);
  EXPECT_EQ(form->Watches().Count(), 0);

  // The actor (sprite 0, 16 x 16 from its position) lies under the mouse; with Control and a button
  // held its locals window opens.
  First(0)->SetSpriteIndex(0);
  // The bounding box has to be worked out again for the new sprite. It then spans about 40 to 56
  // across and 50 to 66 down, which takes in the mouse at (45, 55).
  First(0)->bboxDirty = true;
  IO_OnMouseMove(45, 55);
  Frames(1);
  EXPECT_EQ(form->Label(kDebugLabelMouse), "mouse id: 100001");
  // Hovering alone fills the label but opens no window.
  EXPECT_FALSE(form->Window(3).state.visible);
  IO_OnKeyDown(17, false);
  IO_OnMouseDown(1, 45, 55);
  Frames(1);
  EXPECT_TRUE(form->Window(3).state.visible);
  EXPECT_EQ(form->Window(3).state.instanceId, 100001);
  IO_OnMouseUp(1, 45, 55);
  IO_OnKeyUp(17);
  // Far outside the actor's box, so the label loses its id again at the next frame.
  IO_OnMouseMove(300, 300);
  Frames(1);
  EXPECT_EQ(form->Label(kDebugLabelMouse), "mouse id: ");
}

TEST_F(DebugWindows, RestartWhilePausedStartsTheGameAgainWithANewForm) {
  ASSERT_TRUE(Start());
  Frames(2);
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdPause);
  ASSERT_TRUE(Run_IsPaused());
  // Forgets the calls of the first run, so that Codes() lists only what the restart causes.
  frametest::gCalls.clear();
  Act(DebugUiActionKind::Command, kDebugFormPanel, kDebugCmdRestart);
  EXPECT_FALSE(Run_IsPaused());
  EXPECT_EQ(Runner_Settings().runFlag, 1);
  ASSERT_NE(DebugForm_Get(), nullptr);
  EXPECT_FALSE(DebugForm_Get()->SettingsLoaded()) << "a new form, not yet refreshed";
  EXPECT_EQ(Codes(), std::vector<int>{0}) << "the actor was created again";
  Frames(1);
  EXPECT_TRUE(DebugForm_Get()->Shown());
}

}  // namespace

// Messages, questions and input dialogs answered from the dialog queue: the texts shown, modal answers,
// asynchronous dialogs shown one at a time with their "Dialog" event maps, the login form, and the
// built-ins of older versions that only log a line.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "Host/Dialogs/Dialogs.h"
#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

using Answer = std::map<std::string, std::string>;
// Holds one entry per "Dialog" event in order of arrival, each a copy of that event's map as text.
// It is shared by all tests, so SetUp empties it.
std::vector<Answer> gEvents;

// Runs as the async event observer while an event is delivered. It drops events of other kinds and
// copies the map named by asyncLoad into gEvents, so a test can compare the contents after the
// pass has ended.
void observe(int32_t number, int32_t asyncLoad) {
  if (number != ASYNC_EVENT_DIALOG) return;
  Answer a;
  CDS_Map* map = DS_MapAt(asyncLoad);
  auto it = map->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) {
    const SValue& v = e->value;
    char number[64];
    // "%g" writes a whole real without decimals, so status 1 reads "1" and an id compares equal to
    // std::to_string of its int. That holds up to six digits; 1000000 would read "1e+06".
    std::snprintf(number, sizeof number, "%g", v.value.real);
    // Keys are taken to be strings. A string value with a null text pointer is stored as "",
    // because a std::string cannot be built from null.
    a[e->key.value.text] = Value_Kind(&v) == KIND_STRING ? std::string(v.value.text ? v.value.text : "") : number;
  }
  gEvents.push_back(a);
}

// Leaves accepted at its default, which counts as pressing OK; Cancel() below is the one that
// changes it.
DialogAnswer Ok(const std::string& text = "", const std::string& password = "") {
  DialogAnswer a;
  a.text = text;
  a.password = password;
  return a;
}

DialogAnswer Cancel() {
  DialogAnswer a;
  a.accepted = false;
  return a;
}

// Each test queues answers, calls built-ins by name and reads back the last dialog shown. The
// queue, the open requests, gEvents and the observer are global, so SetUp and TearDown must both
// reset them.
class Dialogs : public testing::Test {
 protected:
  void SetUp() override {
    InitInteractionFunctions();
    Dialogs_ClearQueue();
    gEvents.clear();
    // The previous observer is kept so that TearDown can put it back.
    m_previous = Async_SetEventObserver(observe);
  }
  void TearDown() override {
    // Requests are dropped while this fixture's observer is still in place. Only then is the old
    // one restored and are the data structures freed.
    Async_Shutdown();
    Async_SetEventObserver(m_previous);
    Dialogs_ClearQueue();
    DS_FreeAll();
    builtintest::ResetErrors();
  }
  // Num and Str call a built-in by its script name and differ only in how the result is read: as a
  // real or as text.
  static double Num(const char* name, std::initializer_list<SValue> args) { return Call(name, args).real(); }
  static std::string Str(const char* name, std::initializer_list<SValue> args) { return Call(name, args).textOrMark(); }
  static std::string Shown() { return Dialogs_LastShown().text; }

 private:
  AsyncEventObserver m_previous = nullptr;
};

TEST_F(Dialogs, MessagesShowNumbersAndLineBreaks) {
  EXPECT_EQ(Num("show_message", {Real(3)}), 1);
  EXPECT_EQ(Shown(), "3");
  Num("show_message", {Real(2.5)});
  // A whole number shows without decimals, as 3 did above; any other real gets two, so 2.5 reads
  // "2.50".
  EXPECT_EQ(Shown(), "2.50");
  // Reals no 64-bit integer holds show with two decimals too.
  for (auto [number, shown] : std::vector<std::pair<double, std::string>>{
           {HUGE_VAL, "inf"}, {-HUGE_VAL, "-inf"}, {std::nan(""), "nan"}, {1e19, "10000000000000000000.00"}}) {
    Num("show_message", {Real(number)});
    EXPECT_EQ(Shown(), shown) << number;
  }
  Num("show_message", {Text("a#b")});
  EXPECT_EQ(Shown().find('#'), std::string::npos);
  // The break takes the place of '#' as a single character, so "a#b" keeps its length of 3. Which
  // character it is gets checked in the next test.
  EXPECT_EQ(Shown().size(), 3u);
  EXPECT_EQ(Dialogs_LastShown().kind, DialogKind::Message);
}

// '#' breaks the line in every dialog's text, modal or not, whichever built-in asks; the dialog shows the
// break as a line feed (never as a stray carriage return, which would draw as a box).
TEST_F(Dialogs, EveryDialogBreaksItsTextAtHash) {
  int32_t id = -1;
  // The action built-ins are registered only if the lookup fails, so an earlier registration is
  // not repeated.
  if (!Code_Function_Resolve("action_message", &id)) InitActionFunctions();
  struct Case {
    const char* name;
    int extra;  // arguments after the text (a default answer)
    DialogKind kind;
  };
  const Case cases[] = {
      {"show_message", 0, DialogKind::Message},       {"show_message_async", 0, DialogKind::Message},
      {"show_question", 0, DialogKind::Question},     {"show_question_async", 0, DialogKind::Question},
      {"get_string", 1, DialogKind::Input},           {"get_string_async", 1, DialogKind::Input},
      {"get_integer", 1, DialogKind::Input},          {"get_integer_async", 1, DialogKind::Input},
      {"action_message", 0, DialogKind::Message},     {"action_if_question", 0, DialogKind::Question},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In script text this is Result:#Level 5#\#1. The first two '#' become line feeds, while the
    // backslash before the third keeps it as a plain '#' and disappears itself.
    std::vector<SValue> args = {Text("Result:#Level 5#\\#1")};
    if (c.extra) args.push_back(Text("x"));
    Call call(c.name, args);
    EXPECT_EQ(Dialogs_LastShown().kind, c.kind);
    EXPECT_EQ(Shown(), "Result:\nLevel 5\n#1");
    // Asynchronous dialogs open one at a time. Without this, the one opened here would stay open,
    // the next asynchronous case would wait behind it, and the kind check would see an older
    // dialog.
    Async_Shutdown();
  }
  // Texts that already hold carriage returns, alone or before a line feed, show the same.
  Dialogs_MessageBox("a\r\nb\rc", "Caption");
  // "\r\n" counts as one break, not two, and a lone "\r" counts as one as well.
  EXPECT_EQ(Shown(), "a\nb\nc");
}

// Each modal call takes one answer from the queue and returns at once, so the answer must be
// queued before the call.
TEST_F(Dialogs, ModalAnswers) {
  Dialogs_QueueAnswer(Ok("yes"));
  EXPECT_EQ(Num("show_question", {Text("Sure?")}), 1);
  EXPECT_EQ(Shown(), "Sure?");
  Dialogs_QueueAnswer(Cancel());
  EXPECT_EQ(Num("show_question", {Text("Sure?")}), 0);
  EXPECT_EQ(Num("show_question", {Text("Default?")}), 0);  // nothing queued: No

  Dialogs_QueueAnswer(Cancel());
  // A cancelled get_string returns the empty string, not the default. A numeric default is turned
  // into text with two decimals, so 1.5 is offered as "1.50".
  EXPECT_EQ(Str("get_string", {Text("Name?"), Real(1.5)}), "");
  EXPECT_EQ(Dialogs_LastShown().defaultText, "1.50");
  Dialogs_QueueAnswer(Ok("Ann"));
  EXPECT_EQ(Str("get_string", {Text("Name?"), Text("x")}), "Ann");

  Dialogs_QueueAnswer(Ok("2.7"));
  // Despite its name the built-in does not round: the typed 2.7 comes back as 2.7.
  EXPECT_EQ(Num("get_integer", {Text("Age?"), Real(18)}), 2.7);
  EXPECT_EQ(Dialogs_LastShown().defaultText, "18");
  Dialogs_QueueAnswer(Ok("abc"));
  // An accepted text that is not a number gives 0, not the default of 18. Only cancelling, as
  // below, returns the default.
  EXPECT_EQ(Num("get_integer", {Text("Age?"), Real(18)}), 0);
  Dialogs_QueueAnswer(Cancel());
  EXPECT_EQ(Num("get_integer", {Text("Age?"), Real(18)}), 18);
}

TEST_F(Dialogs, AsynchronousDialogsOpenOneAtATime) {
  double first = Num("get_string_async", {Text("First"), Real(1.5)});
  double second = Num("get_string_async", {Text("Second"), Text("b")});
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Shown(), "First");
  // Here the numeric default becomes a whole number, so 1.5 is offered as "2", while the modal
  // get_string offers "1.50".
  EXPECT_EQ(Dialogs_LastShown().defaultText, "2");
  Dialogs_QueueAnswer(Ok("one"));
  Dialogs_QueueAnswer(Ok("two"));
  // Both answers are already queued, yet the first pass delivers none: a dialog stays on screen
  // for one pass before its answer is taken.
  Async_ProcessRequests();  // the first is on screen; no answer yet
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(Shown(), "First");
  Async_ProcessRequests();  // the first answer arrives and the second dialog opens
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0]["id"], std::to_string(static_cast<int>(first)));
  EXPECT_EQ(gEvents[0]["result"], "one");
  EXPECT_EQ(gEvents[0]["status"], "1");
  EXPECT_EQ(Shown(), "Second");
  Async_ProcessRequests();
  ASSERT_EQ(gEvents.size(), 2u);
  EXPECT_EQ(gEvents[1]["id"], std::to_string(static_cast<int>(second)));
  EXPECT_EQ(gEvents[1]["result"], "two");
  // Once the last answer is delivered, no request remains in the list.
  EXPECT_EQ(Async_RequestList(), nullptr);
}

// The queue is matched to the dialogs by order: the five answers go to Q1, Q2, M and the two
// logins in turn.
TEST_F(Dialogs, QuestionMessageAndLoginMaps) {
  Dialogs_QueueAnswer(Ok());
  Dialogs_QueueAnswer(Cancel());
  Dialogs_QueueAnswer(Ok());
  Dialogs_QueueAnswer(Ok("ann", "secret"));
  Dialogs_QueueAnswer(Cancel());
  Num("show_question_async", {Text("Q1")});
  Num("show_question_async", {Text("Q2")});
  Num("show_message_async", {Text("M")});
  Num("get_login_async", {Text("user"), Text("pw")});
  Num("get_login_async", {Text("user"), Text("pw")});
  // A refused call returns 0 instead of an id and opens nothing, so it takes no answer and adds no
  // sixth event.
  EXPECT_EQ(Num("get_login_async", {Text("user"), Real(1)}), 0);  // not two strings: nothing
  // At the pace seen in the test above, one pass to show the first dialog and one for each answer,
  // five dialogs need six passes. Twelve leaves room to spare.
  for (int frame = 0; frame < 12; ++frame) Async_ProcessRequests();
  ASSERT_EQ(gEvents.size(), 5u);
  EXPECT_EQ(gEvents[0]["result"], "1");
  EXPECT_EQ(gEvents[0]["value"], "1");
  EXPECT_EQ(gEvents[0]["status"], "1");
  // A cancelled question has an empty result, with value and status both "0".
  EXPECT_EQ(gEvents[1]["result"], "");
  EXPECT_EQ(gEvents[1]["value"], "0");
  EXPECT_EQ(gEvents[1]["status"], "0");
  EXPECT_EQ(gEvents[2].size(), 2u);
  EXPECT_EQ(gEvents[2]["status"], "1");
  // An accepted login reports status 4, not the 1 of the other dialogs.
  EXPECT_EQ(gEvents[3]["status"], "4");
  EXPECT_EQ(gEvents[3]["username"], "ann");
  EXPECT_EQ(gEvents[3]["password"], "secret");
  EXPECT_EQ(gEvents[4]["status"], "0");
  // Cancelling clears both fields, although "user" and "pw" were passed in as defaults.
  EXPECT_EQ(gEvents[4]["username"], "");
  EXPECT_EQ(gEvents[4]["password"], "");
  EXPECT_EQ(Dialogs_LastShown().caption, "Login");
}

TEST_F(Dialogs, AModalAnswerDoesNotCompleteAnOpenAsynchronousDialog) {
  double id = Num("get_string_async", {Text("Async"), Text("")});
  Dialogs_QueueAnswer(Ok("modal"));
  // The modal dialog opens while the asynchronous one is still waiting. It must take the queued
  // answer itself, leaving nothing for the open request.
  EXPECT_EQ(Str("get_string", {Text("Modal"), Text("")}), "modal");
  Async_ProcessRequests();
  Async_ProcessRequests();  // nothing queued for the open dialog: its default, Cancel
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0]["id"], std::to_string(static_cast<int>(id)));
  EXPECT_EQ(gEvents[0]["status"], "0");
}

TEST_F(Dialogs, OlderBuiltInsLogALine) {
  struct Case {
    const char* name;
    int args;
    const char* line;
  };
  // The lines are compared whole, so their spelling, spacing and line feed are part of the
  // expected result.
  const Case cases[] = {
      {"show_info", 0, "show_info(str) not supported\n"},
      {"load_info", 1, "load_info(str) not supported\n"},
      {"show_message_ext", 4, "show_message_ext(str,but1,but2,but3) not impleneted\n"},
      {"show_menu", 2, "show_menu(str,default) not implemented.\n"},
      {"show_menu_pos", 4, "show_menu_pos(X,Y,str,default) not implemented.\n"},
      {"get_color", 1, "get_color(def) is not implemented\n"},
      {"get_directory", 1, "get_directory(dname) not implemented.\n"},
      {"get_directory_alt", 2, "get_directory_alt(capt,root) not implemented.\n"},
      {"message_size", 2, "message_size(w,h)not impleneted\n"},
      {"message_alpha", 1, "message_alpha(alpha) not impleneted\n"},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    // Plain zeros serve as arguments even where the logged line names a string, since only the
    // count has to fit.
    std::vector<SValue> args(static_cast<size_t>(c.args), Real(0));
    Call call(c.name, args);
    ASSERT_EQ(log.lines.size(), 1u) << c.name;
    EXPECT_EQ(log.lines[0], c.line);
  }
  // Besides logging, these built-ins still return fixed results a script can go on with: 1, an
  // empty string and 0.
  EXPECT_EQ(Num("show_message_ext", {Real(0), Real(0), Real(0), Real(0)}), 1);
  EXPECT_EQ(Str("get_directory", {Text("x")}), "");
  EXPECT_EQ(Num("splash_show_video", {Text("a.avi"), Real(0)}), 0);
  Num("splash_set_caption", {Text("kept")});
  Num("show_error", {Text("custom error"), Real(0)});
  EXPECT_NE(builtintest::TakeError().find("custom error"), std::string::npos);
  InitInteractionFunctions();  // frees the kept splash settings
}

}  // namespace

// Time lines: the table from TMLN, moment edits and searches, the per-step pass at every speed, and a
// time line deleted by its own moment.
#include <cstring>

#include "engine/code/Code_Error.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Script.h"
#include "run/events/EventTestSupport.h"

namespace {

using namespace eventtest;

// The code is given as an index, the same number that Call::code and gHooks use, so a test can
// tell from gCalls which moment ran. Tests of source text fill code.text instead.
MomentDesc At(int32_t time, int32_t code) {
  MomentDesc m;
  m.time = time;
  m.code.index = code;
  return m;
}

TimelineDesc Line(const char* name, std::vector<MomentDesc> moments) {
  TimelineDesc t;
  t.name = name;
  t.moments = std::move(moments);
  return t;
}

// Tests fill `game`, call Start, place instances with Runner and then drive TimeLine_Step,
// directly or through RunSteps. What ran is read from gCalls, and gHooks lets a moment change the
// world while it is running.
class TimeLineTest : public EventTest {
 protected:
  // Time line 0 "steps": moments 0, 10, 20 (codes 1, 2, 3); slot 1 empty; 2 "second": moment 5 (code 4).
  bool StartWithLines() {
    // The nullopt keeps index 1 as an empty slot, so "second" stays at index 2 and the tests have
    // a missing time line inside the table's range.
    game.timelines = {Line("steps", {At(0, 1), At(10, 2), At(20, 3)}), std::nullopt, Line("second", {At(5, 4)})};
    game.objects = {Obj("runner", {})};
    return Start();
  }
  // An instance running time line tl from a position at a speed.
  CInstance* Runner(int32_t tl, float position, float speed, bool loop = false) {
    CInstance* i = Make(0);
    i->EditTrack().timeline_index = tl;
    i->EditTrack().timeline_position = position;
    i->EditTrack().timeline_speed = speed;
    i->timeline_running = true;
    i->timeline_loop = loop;
    return i;
  }
  // Runs steps 1..n and gives (step, moment time) for every moment performed.
  static std::vector<std::pair<int, int32_t>> RunSteps(int n) {
    std::vector<std::pair<int, int32_t>> seen;
    for (int step = 1; step <= n; ++step) {
      // Cleared before each step so that every recorded call belongs to this step. After the
      // return gCalls therefore holds the last step's calls only, which callers that inspect it
      // afterwards must allow for.
      gCalls.clear();
      TimeLine_Step();
      for (const Call& c : gCalls) seen.emplace_back(step, c.number);
    }
    return seen;
  }
};

using Seen = std::vector<std::pair<int, int32_t>>;

TEST_F(TimeLineTest, TableFromTheDataFile) {
  ASSERT_TRUE(StartWithLines());
  EXPECT_EQ(TimeLine_Count(), 3);
  EXPECT_TRUE(TimeLine_Exists(0));
  EXPECT_FALSE(TimeLine_Exists(1));
  // Index 1 is in range but empty, while 3 is one past the end; both count as not existing.
  EXPECT_FALSE(TimeLine_Exists(3));
  EXPECT_STREQ(TimeLine_GetName(2), "second");
  EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
  EXPECT_STREQ(TimeLine_GetName(-1), "<undefined>");
  EXPECT_EQ(TimeLine_Find("second"), 2);
  EXPECT_EQ(TimeLine_Find("Second"), -1);
  EXPECT_EQ(TimeLine_Find(nullptr), -1);
  CTimeLine* line = TimeLine_Get(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->identity, line);
  EXPECT_EQ(line->GetMomentCount(), 3);
  EXPECT_EQ(line->GetMomentTime(2), 20);
  // An index outside the moments gives 0, which is also a valid moment time, so the value alone
  // does not show that a moment exists.
  EXPECT_EQ(line->GetMomentTime(3), 0);
  EXPECT_EQ(line->GetMomentEvent(-1), 0u);
  EXPECT_NE(line->GetMomentEvent(0), 0u);
  // The lowest bit of a moment's event tells its kind: even for an event loaded from the data
  // file, odd for a script, stored as script * 2 + 1.
  EXPECT_EQ(line->GetMomentEvent(0) & 1u, 0u) << "a loaded moment is an event";
  EXPECT_TRUE(TimeLine_Prepare()) << "code from the compiled table needs no compile";
}

TEST_F(TimeLineTest, MomentsRunAtEverySpeed) {
  struct Case {
    const char* what;
    float position, speed;
    bool loop;
    int steps;
    Seen seen;
  };
  for (const Case& c : {
           // A forward step runs the moments from its start position up to, but not including, its
           // end. At speed 2.5 step 4 goes from 7.5 to 10 and runs nothing, and step 5 starts at
           // 10 and runs that moment. Backwards the start is likewise included and the end is not.
           // Looping backwards from 1, step 2 runs moment 0 and wraps to the last moment, so step
           // 3 runs 20.
           Case{"speed 1", 0, 1, false, 25, {{1, 0}, {11, 10}, {21, 20}}},
           Case{"speed 2.5", 0, 2.5f, false, 9, {{1, 0}, {5, 10}, {9, 20}}},
           Case{"speed 0.5", 0, 0.5f, false, 21, {{1, 0}, {21, 10}}},
           Case{"speed 25 passes all", 0, 25, false, 2, {{1, 0}, {1, 10}, {1, 20}}},
           Case{"looping", 0, 1, true, 23, {{1, 0}, {11, 10}, {21, 20}, {22, 0}}},
           Case{"speed -1", 20, -1, false, 22, {{1, 20}, {11, 10}, {21, 0}}},
           Case{"speed -25 passes all", 20, -25, false, 1, {{1, 20}, {1, 10}, {1, 0}}},
           Case{"looping backwards", 1, -1, true, 3, {{2, 0}, {3, 20}}},
       }) {
    ASSERT_TRUE(StartWithLines());
    CInstance* i = Runner(0, c.position, c.speed, c.loop);
    EXPECT_EQ(RunSteps(c.steps), c.seen) << c.what;
    // RunSteps has cleared the earlier steps' calls, so this checks the instance for the final
    // step only.
    for (const Call& call : gCalls) EXPECT_EQ(call.self, i->id);
    // The fixture is set up once per test, not once per case, so it is rebuilt by hand here. The
    // last SetUp is paired with the TearDown that the framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(TimeLineTest, LoopResetsInTheStepThatPassesTheLastMoment) {
  ASSERT_TRUE(StartWithLines());
  CInstance* looping = Runner(0, 19.5f, 1, true);
  CInstance* plain = Runner(0, 19.5f, 1, false);
  // Both instances go from 19.5 to 20.5 and run moment 20. Only the looping one returns to 0, so
  // in the next step it alone has a moment to run.
  EXPECT_EQ(RunSteps(1), (Seen{{1, 20}, {1, 20}}));
  EXPECT_EQ(looping->Track().timeline_position, 0.0f);
  EXPECT_EQ(plain->Track().timeline_position, 20.5f);
  EXPECT_EQ(RunSteps(1), (Seen{{1, 0}}));
}

TEST_F(TimeLineTest, WhoRunsAndTheEventGlobals) {
  ASSERT_TRUE(StartWithLines());
  CInstance* stopped = Runner(0, 0, 1);
  stopped->timeline_running = false;
  Runner(0, 0, 0);             // speed 0
  Runner(1, 0, 1);             // a missing time line
  Runner(7, 0, 1);             // no such index
  CInstance* gone = Runner(0, 0, 1);
  Instance_MarkDestroyed(gone);
  CInstance* second = Runner(2, 4.5f, 1);
  // An instance made by a moment waits for the next pass.
  gHooks[4] = [&](CInstance*, CInstance*) { Runner(2, 5, 1); };
  // Recognisable values, to show below that the pass puts the caller's event context back after
  // running moments.
  Event_Context() = SEventContext{3, 4, 5, 0};
  EXPECT_TRUE(TimeLine_AnyRunning());
  TimeLine_Step();
  // `second` moves from 4.5 to 5.5 and runs moment 5. The instance made by the hook starts exactly
  // on that moment, so a second call here would mean it had joined the pass already under way.
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].self, second->id);
  EXPECT_EQ(gCalls[0].other, second->id);
  // For a time line event the object field carries the time line's index and the number field the
  // moment's time.
  EXPECT_EQ(gCalls[0].object, 2);
  EXPECT_EQ(gCalls[0].type, EVENT_TYPE_TIMELINE);
  EXPECT_EQ(gCalls[0].number, 5);
  EXPECT_EQ(Event_Context().objectIndex, 3);
  EXPECT_EQ(Event_Context().type, 4);
  EXPECT_EQ(Event_Context().number, 5);
  EXPECT_EQ(stopped->Track().timeline_position, 0.0f);

  // Nothing runs while a room change is pending (the positions still move).
  gCalls.clear();
  Run_SetRoomChange(1);
  PerformTimelineMoment(second, second, 2, 0);
  Runner(2, 5, 1);
  TimeLine_Step();
  EXPECT_TRUE(gCalls.empty());
  Run_SetRoomChange(kRoomChangeNone);
  PerformTimelineMoment(second, second, 2, 0);
  PerformTimelineMoment(second, second, 2, 1);
  PerformTimelineMoment(second, second, 1, 0);
  EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(TimeLineTest, EditingMoments) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(TimeLine_Add(), 0);
  EXPECT_STREQ(TimeLine_GetName(0), "__newtimeline0");
  EXPECT_EQ(TimeLine_Add(), 1);
  EXPECT_EQ(TimeLine_Find("__newtimeline1"), 1);
  CTimeLine* line = TimeLine_Get(0);
  // With no moments the forward search gives the count, 0, and the backward search gives -1. These
  // "none found" results let a loop over the moments end without a special case.
  EXPECT_EQ(line->FirstMomentAtOrAfter(5), 0);
  EXPECT_EQ(line->LastMomentAtOrBefore(5), -1);
  // Times are added out of order on purpose: AddMoment has to keep the list sorted, since the
  // searches and the order of running depend on it.
  line->AddMoment(20, 1);
  line->AddMoment(10, 2);
  line->AddMoment(15, 3);
  line->AddMoment(15, 9);
  ASSERT_EQ(line->GetMomentCount(), 3);
  EXPECT_EQ(line->GetMomentTime(0), 10);
  EXPECT_EQ(line->GetMomentTime(1), 15);
  EXPECT_EQ(line->GetMomentTime(2), 20);
  EXPECT_EQ(line->GetMomentEvent(1), 3u * 2 + 1) << "an existing time keeps its action";
  line->SetMomentScript(15, 4);
  EXPECT_EQ(line->GetMomentEvent(1), 4u * 2 + 1);
  // Setting a script changes an existing moment only; a time without one does not gain a moment.
  line->SetMomentScript(16, 5);
  EXPECT_EQ(line->FindMoment(16), -1);

  struct Search {
    double x;
    int32_t first, last;
  };
  // The moments are at 10, 15 and 20. For 12.5 the first at or after is index 1 and the last at or
  // before is index 0; just past 20 the forward search gives 3, the count.
  for (Search s : {Search{5, 0, -1}, Search{10, 0, 0}, Search{12.5, 1, 0}, Search{15, 1, 1}, Search{20, 2, 2},
                   Search{20.0001, 3, 2}}) {
    EXPECT_EQ(line->FirstMomentAtOrAfter(s.x), s.first) << s.x;
    EXPECT_EQ(line->LastMomentAtOrBefore(s.x), s.last) << s.x;
  }
  line->DeleteMoment(15);
  line->DeleteMoment(99);
  EXPECT_EQ(line->GetMomentCount(), 2);
  EXPECT_EQ(line->GetMomentTime(1), 20);
  line->Clear();
  EXPECT_EQ(line->GetMomentCount(), 0);

  // Deleting closes the gap, so later indices drop by one and an instance holding an old index may
  // then name another time line.
  EXPECT_TRUE(TimeLine_Delete(0));
  EXPECT_FALSE(TimeLine_Delete(5));
  EXPECT_EQ(TimeLine_Count(), 1);
  EXPECT_STREQ(TimeLine_GetName(0), "__newtimeline1") << "later time lines move down";
}

TEST_F(TimeLineTest, ScriptMoments) {
  ScriptDesc script;
  script.name = "scr_moment";
  script.code.index = kScriptCode;
  game.scripts = {script};
  game.objects = {Obj("runner", {})};
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Script_Prepare());
  int32_t tl = TimeLine_Add();
  TimeLine_Get(tl)->AddMoment(3, 0);
  CInstance* i = Runner(tl, 0, 2);
  // At speed 2 the steps cover 0 to 2 and 2 to 4, so moment 3 runs in the second, the one whose
  // calls RunSteps leaves in gCalls.
  RunSteps(2);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].code, kScriptCode);
  EXPECT_EQ(gCalls[0].self, i->id);
  EXPECT_EQ(gCalls[0].type, EVENT_TYPE_TIMELINE);
  EXPECT_EQ(gCalls[0].number, 3);
}

TEST_F(TimeLineTest, DeletedByItsOwnMomentIsFreedAfterTheMoment) {
  ASSERT_TRUE(StartWithLines());
  Runner(0, 0, 25);
  // Without the deletion this instance would also run all three moments. The hook removes the time
  // line first, so nothing of it may run here and its position must stay put.
  CInstance* later = Runner(0, 0, 25);
  // Moment 0 deletes its own time line and the moment running it; the moments after it do not run.
  gHooks[1] = [](CInstance*, CInstance*) {
    // The moment being executed is removed, then the rest, then the time line itself, so the
    // running code must not depend on any of the three still being in the table.
    TimeLine_Get(0)->DeleteMoment(0);
    TimeLine_Get(0)->Clear();
    EXPECT_TRUE(TimeLine_Delete(0));
  };
  TimeLine_Step();
  EXPECT_EQ(Codes(), (std::vector<int>{1}));
  EXPECT_EQ(TimeLine_Count(), 2);
  EXPECT_FALSE(TimeLine_Exists(0)) << "the empty slot moved down";
  EXPECT_STREQ(TimeLine_GetName(1), "second");
  EXPECT_EQ(later->Track().timeline_position, 0.0f) << "its index now names no time line";

  // The same through a direct moment call.
  gCalls.clear();
  gHooks[4] = [](CInstance*, CInstance*) { EXPECT_TRUE(TimeLine_Delete(1)); };
  // The first deletion moved "second" from index 2 to 1, which is why both the hook and this call
  // use 1.
  PerformTimelineMoment(later, later, 1, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{4}));
  EXPECT_EQ(TimeLine_Count(), 1);
}

TEST_F(TimeLineTest, DamagedChunksAreRefused) {
  game.timelines = {Line("steps", {At(0, 1), At(10, 2)})};
  game.objects = {Obj("runner", {})};
  std::vector<uint8_t> good = Write(game);
  size_t chunk = ChunkAt(good, "TMLN");
  ASSERT_NE(chunk, 0u);
  // The chunk begins with the count of time lines, followed by their record offsets. A record has
  // its name first, the moment count at +4 and the first moment's event offset at +12; the cases
  // below damage these one at a time.
  uint32_t record = Get32(good, chunk + 4);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Values are chosen to break bounds arithmetic as well as bounds: 0x40000000 offsets of 4 bytes
  // come to 2^32, which is 0 in 32 bits.
  for (Case c : {Case{"list count", chunk, 0x40000000u}, Case{"record offset", chunk + 4, 0xFFFFFFF0u},
                 Case{"moment count", record + 4, 0x20000000u},
                 Case{"event offset", record + 12, 0x7FFFFFFFu}, Case{"name", record, 0xFFFFFF00u}}) {
    std::vector<uint8_t> bytes = good;
    Set32(bytes, c.at, c.value);
    Runner_SetGameData(bytes.data(), bytes.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    // The second pass reads the time lines and refuses the file.
    EXPECT_FALSE(LoadGameData()) << c.what;
    EXPECT_FALSE(Loader_View().Error().empty()) << c.what;
    // A refused file must leave no half-read table behind.
    EXPECT_EQ(TimeLine_Count(), 0) << c.what;
    Loader_FreeResources();
  }
  Runner_SetGameData(good.data(), good.size());
  LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
  ASSERT_TRUE(LoadGameData());
  EXPECT_EQ(TimeLine_Count(), 1);
  EXPECT_TRUE(TimeLine_Load(DataChunk{})) << "no chunk: an empty table";
  EXPECT_EQ(TimeLine_Count(), 0);
}

TEST_F(TimeLineTest, CompileFailureStopsPrepare) {
  game.codeMode = CodeMode::Text;
  TimelineDesc line = Line("broken", {});
  MomentDesc good;
  good.time = 1;
  good.code.text = "";
  MomentDesc bad;
  bad.time = 7;
  bad.code.text = "#?";
  line.moments = {good, bad};
  // The leading empty slot gives the broken time line index 1, so the context checked below shows
  // the real index and not a default 0.
  game.timelines = {std::nullopt, line};
  game.objects = {Obj("runner", {})};
  Code_SetCompiledTable(nullptr, 0);
  ASSERT_TRUE(Start());
  EXPECT_FALSE(TimeLine_Prepare());
  EXPECT_EQ(Event_Context().objectIndex, 1);
  EXPECT_EQ(Event_Context().type, EVENT_TYPE_TIMELINE);
  // The context is left at the moment that failed and gives its time, 7, not its position in the
  // list, 1.
  EXPECT_EQ(Event_Context().number, 7);
  EXPECT_TRUE(Error_FatalShown());
}

}  // namespace

namespace {

using namespace eventtest;

// A built-in that empties time line 0 while one of its moments runs.
BUILTIN(clearTimeLineZero) {
  if (CTimeLine* line = TimeLine_Get(0)) line->Clear();
}

TEST_F(TimeLineTest, MomentCodeKeepsRunningAfterItsTimeLineIsCleared) {
  game.codeMode = CodeMode::Text;
  TimelineDesc line;
  line.name = "self_clearing";
  MomentDesc m;
  m.time = 0;
  // The first call empties the time line while this code is running; the assignment and the second
  // call must still execute, the latter on a list that is already empty.
  m.code.text = "randomize(); global.after = 1; randomize();";
  line.moments = {m};
  game.timelines = {line};
  game.objects = {Obj("runner", {})};
  Code_SetCompiledTable(nullptr, 0);
  ASSERT_TRUE(Start());
  // A built-in of no arguments stands in for the time-line built-ins, given back afterwards.
  int32_t id = -1;
  BuiltInFunction saved = nullptr;
  bool registered = false;
  if (Code_Function_Resolve("randomize", &id) && Code_Function_ArgCount(id) == 0) {
    saved = Code_Function_Get(id)->fn;
    Code_Function_Get(id)->fn = clearTimeLineZero;
  } else if (Code_Function_Capacity() == 0) {
    Code_Function_Register("randomize", clearTimeLineZero, 0);
    registered = true;
  } else {
    GTEST_SKIP() << "no built-in to stand in";
  }
  ASSERT_TRUE(TimeLine_Prepare());
  CInstance* i = Make(0);
  i->EditTrack().timeline_index = 0;
  i->timeline_running = true;
  TimeLine_Step();
  // The function table outlives this test, so it is put back the way it was found: emptied if the
  // test filled it, otherwise with the saved pointer.
  if (registered)
    Code_Function_Clear();
  else
    Code_Function_Get(id)->fn = saved;
  EXPECT_FALSE(Error_Occurred());
  EXPECT_EQ(TimeLine_Get(0)->GetMomentCount(), 0);
}

}  // namespace

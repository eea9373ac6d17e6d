// Shared fixture of the resource built-in tests: a loaded game with objects, native scripts, paths, time
// lines and rooms; the family registered in the built-in table; calls by name; the runner console
// captured; and a save area under a private folder, set before anything asks for it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/audio/Sound_Legacy.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Resource.h"
#include "engine/world/Path/Path.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"
#include "run/rooms/RoomTestSupport.h"
#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"

namespace resourcetest {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// The folder the save area lives in; the environment is set the first time, before any save path is made.
inline const std::string& SaveBase() { return SaveAreaRoot(); }

inline double RealOf(const char* name, std::initializer_list<SValue> args) { return Call(name, args).real(); }
// The text of a string result; "<no text>" for a string without text, "<not a string>" otherwise.
inline std::string TextOf(const char* name, std::initializer_list<SValue> args) {
  return Call(name, args).textOrMark();
}

// What the native scripts saw: the argument count of the call, the global argument count during it
// and the reals of the slots.
struct ScriptSeen {
  int argc = -1;
  int globalCount = -1;
  std::vector<double> values;
};
inline std::vector<ScriptSeen> gScriptSeen;

// Returns the sum of its real arguments.
inline SValue* SumScript(CInstance*, CInstance*, SValue* result, int argc, SValue** args) {
  ScriptSeen seen{argc, Code_GetArgumentCount(), {}};
  double sum = 0;
  for (int i = 0; i < argc; ++i) {
    double v = Value_Kind(args[i]) == KIND_REAL ? args[i]->value.real : 0;
    seen.values.push_back(v);
    sum += v;
  }
  gScriptSeen.push_back(seen);
  Value_SetReal(result, sum);
  return result;
}

// The game every test starts from.
//   objects: 0 obj_base (depth 5, solid), 1 obj_child (parent 0, sprite 3, mask 4), 2 obj_other
//   scripts: 0 scr_sum (native), 1 scr_twin (native)
//   paths: 0 pth_line (straight, open, (0,0) -> (100,0), speeds 100 and 50)
//   time lines: 0 tl_main (moments at 10 and 30)
//   rooms: 0 rm_first (caption "First", 320 x 240), 1 rm_second
inline GameDescription BaseGame() {
  GameDescription game;
  game.codeMode = CodeMode::Index;
  ObjectDesc base;
  base.name = "obj_base";
  base.depth = 5;
  base.solid = true;
  ObjectDesc child;
  child.name = "obj_child";
  child.parent = 0;
  child.sprite = 3;
  child.mask = 4;
  ObjectDesc other;
  other.name = "obj_other";
  game.objects = {base, child, other};
  game.scripts = {ScriptDesc{"scr_sum", {"", 0}}, ScriptDesc{"scr_twin", {"", 0}}};
  PathDesc path;
  path.name = "pth_line";
  path.closed = false;
  path.points = {PathPointDesc{0, 0, 100}, PathPointDesc{100, 0, 50}};
  game.paths = {path};
  TimelineDesc timeline;
  timeline.name = "tl_main";
  timeline.moments = {MomentDesc{10, {"", -1}}, MomentDesc{30, {"", -1}}};
  game.timelines = {timeline};
  RoomDesc first;
  first.name = "rm_first";
  first.caption = "First";
  first.width = 320;
  first.height = 240;
  RoomDesc second;
  second.name = "rm_second";
  game.rooms = {first, second};
  return game;
}

class ResourceTest : public roomtest::RoomTest {
 protected:
  void SetUp() override {
    SaveBase();
    RoomTest::SetUp();
    gScriptSeen.clear();
    entries = {Code_ScriptEntry("ksc_Script_scr_sum", SumScript)};
    Code_SetCompiledTable(entries.data(), static_cast<int32_t>(entries.size()));
    ASSERT_TRUE(LoadGame(BaseGame()));
    ASSERT_TRUE(Script_Prepare());
    Code_Function_Clear();
    InitResourceFunctions();
    oldConsole = DebugConsole;
    DebugConsole = &console;
  }
  void TearDown() override {
    DebugConsole = oldConsole;
    Code_FreeArguments();
    Code_SetArgumentCount(0);
    Code_Function_Clear();
    Code_Constant_Free();
    Sound_DeleteAll();
    RoomTest::TearDown();
  }

  // The last error shown, or "" when none was shown since the last call.
  std::string TakeError() {
    std::string text = Error_LastShown() ? Error_LastShown() : "";
    Error_SetLastShown(nullptr);
    return text;
  }

  std::vector<SCompiledCode> entries;
  CaptureConsole console;

 private:
  tagIConsole* oldConsole = nullptr;
};

// The text a run-time error report shows for a message, as far as the tests compare it: the report
// holds the message.
inline bool Reports(const std::string& shown, const std::string& message) {
  return shown.find(message) != std::string::npos;
}

}  // namespace resourcetest

// Shared fixture of the resource built-in tests: a loaded game with objects, native scripts, paths, time
// lines and rooms; the family registered in the built-in table; calls by name; the runner console
// captured; and a save area under a private folder, set before anything asks for it.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Value.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Path/Path.h"
#include "Files/timeline/TimeLine.h"
#include "Kestrun.h"
#include "Platform/MemoryManager.h"
#include "rooms/RoomTestSupport.h"
#include "support/TestSupport.h"

namespace resourcetest {

inline SValue Real(double x) {
  SValue v{};
  Value_SetReal(&v, x);
  return v;
}
inline SValue Text(const char* s) {
  SValue v{};
  Value_SetString(&v, s);
  return v;
}

// The folder the save area lives in; the environment is set the first time, before any save path is made.
inline const std::string& SaveBase() {
  static TempDir dir;
  static std::string real;
  if (real.empty()) {
    real = std::filesystem::canonical(dir.path()).string();
    setenv("XDG_DATA_HOME", (real + "/xdg").c_str(), 1);
  }
  return real;
}

class CaptureConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;
};

// One call of a built-in by name: the arguments are taken over and released after the call; the result
// is released when the call goes.
class Call {
 public:
  Call(const char* name, std::initializer_list<SValue> args) : Call(name, std::vector<SValue>(args)) {}
  Call(const char* name, std::vector<SValue> args) {
    const SBuiltInFunction* entry = nullptr;
    for (int32_t i = 0; i < Code_Function_Count() && !entry; ++i)
      if (std::strcmp(Code_Function_Get(i)->name, name) == 0) entry = Code_Function_Get(i);
    if (!entry) ADD_FAILURE() << "no built-in named " << name;
    else entry->fn(m_result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    for (SValue& a : args) Value_Free(&a);
  }
  ~Call() { Value_Free(&m_result); }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  const SValue& value() const { return m_result; }
  double real() const {
    EXPECT_EQ(Value_Kind(&m_result), static_cast<uint32_t>(KIND_REAL));
    return Value_Kind(&m_result) == KIND_REAL ? m_result.value.real : -999999.0;
  }
  // The text of a string result; "<no text>" for a string without text, "<not a string>" otherwise.
  std::string text() const {
    if (Value_Kind(&m_result) != KIND_STRING) return "<not a string>";
    return m_result.value.text ? m_result.value.text : "<no text>";
  }

 private:
  SValue m_result{};
};

inline double RealOf(const char* name, std::initializer_list<SValue> args) { return Call(name, args).real(); }
inline std::string TextOf(const char* name, std::initializer_list<SValue> args) { return Call(name, args).text(); }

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

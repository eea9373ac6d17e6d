// Shared fixture of the "Game.." built-in tests: the frame fixture's game (objects whose create event sets
// sprite 0, a 16 x 16 box from the origin), the family registered, calls by name through the built-in
// function table with a self and an other, and the motion grids, candidates and sleep routine put back
// after each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Game.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Support/DS_Handles.h"
#include "frame/FrameTestSupport.h"

namespace gametest {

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

// Objects of every game in these tests.
inline constexpr int32_t kBox = 0;    // sprite 0
inline constexpr int32_t kWall = 1;   // solid, sprite 0
inline constexpr int32_t kChild = 2;  // child of box, sprite 0
inline constexpr int32_t kDot = 3;    // no sprite

inline std::vector<int64_t> gSleeps;
inline void recordSleep(int64_t microseconds) { gSleeps.push_back(microseconds); }

class GameFnTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    game.objects.push_back(frametest::Obj("box", {frametest::On(ev_create, 0, 0)}));
    ObjectDesc wall = frametest::Obj("wall", {frametest::On(ev_create, 0, 0)});
    wall.solid = true;
    game.objects.push_back(wall);
    ObjectDesc child = frametest::Obj("child", {frametest::On(ev_create, 0, 0)});
    child.parent = kBox;
    game.objects.push_back(child);
    game.objects.push_back(frametest::Obj("dot", {}));
    frametest::gActions[0] = [](CInstance* self) { self->SetSpriteIndex(0); };
    gSleeps.clear();
    Game_SetSleepRoutine(recordSleep);
  }
  void TearDown() override {
    Game_SetSleepRoutine(nullptr);
    MotionGrid_FreeAll();
    MotionGrid_SetDrawRoutine(nullptr);
    GameFunctions_Free();
    DS_FreeAll();
    FrameTest::TearDown();
  }

  // Starts the game (the rooms given, or one empty 640 x 480 room) and registers the family unless the
  // start-up registration already did.
  bool StartWorld() {
    if (game.rooms.empty()) game.rooms.push_back(frametest::Room("r0", {}));
    if (!Start()) return false;
    int32_t id = -1;
    if (!Code_Function_Resolve("place_snapped", &id)) InitGameFunctions();
    return true;
  }

  // Calls the built-in by name with self and other; the arguments are released afterwards. The result,
  // which must be a real.
  static double Call(const char* name, CInstance* self, CInstance* other, std::vector<SValue> args) {
    const SBuiltInFunction* entry = nullptr;
    for (int32_t i = 0; i < Code_Function_Count() && !entry; ++i)
      if (std::strcmp(Code_Function_Get(i)->name, name) == 0) entry = Code_Function_Get(i);
    SValue result{};
    if (!entry) {
      ADD_FAILURE() << "no built-in named " << name;
    } else {
      EXPECT_TRUE(entry->argc == static_cast<int32_t>(args.size())) << name << " takes " << entry->argc;
      entry->fn(result, self, other, static_cast<int32_t>(args.size()), args.data());
    }
    for (SValue& a : args) Value_Free(&a);
    EXPECT_EQ(Value_Kind(&result), static_cast<uint32_t>(KIND_REAL)) << name;
    double value = result.value.real;
    Value_Free(&result);
    return value;
  }
  static double Call(const char* name, std::vector<SValue> args) { return Call(name, nullptr, nullptr, std::move(args)); }

  // The last reported error ("" when none), clearing the error state.
  static std::string TakeError() {
    std::string shown = Error_LastShown() ? Error_LastShown() : "";
    Error_FreeState();
    Run_SetRoomChange(kRoomChangeNone);
    Runner_Settings().exitCode = 0;
    return shown;
  }

  static CInstance* Make(int32_t object, float x, float y) { return Command_InstanceCreate(x, y, object); }
};

}  // namespace gametest

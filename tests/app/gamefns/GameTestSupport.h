// Shared fixture of the "Game.." built-in tests: the frame fixture's game (objects whose create event sets
// sprite 0, a 16 x 16 box from the origin), the family registered, calls by name through the built-in
// function table with a self and an other, and the motion grids, candidates and sleep routine put back
// after each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/Code_Error.h"
#include "engine/builtins/Function/Function_Game.h"
#include "engine/world/Motion/MotionGrid.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "app/frame/FrameTestSupport.h"
#include "support/BuiltInCaller.h"

namespace gametest {

using builtintest::Real;
using builtintest::Text;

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
    int32_t index = builtintest::IndexOf(name);
    if (index >= 0) {
      EXPECT_TRUE(Code_Function_Get(index)->argc == static_cast<int32_t>(args.size()))
          << name << " takes " << Code_Function_Get(index)->argc;
    }
    builtintest::Call call(name, std::move(args), self, other);
    EXPECT_EQ(call.kind(), static_cast<uint32_t>(KIND_REAL)) << name;
    return call.value().value.real;
  }
  static double Call(const char* name, std::vector<SValue> args) { return Call(name, nullptr, nullptr, std::move(args)); }

  // The last reported error ("" when none), clearing the error state.
  static std::string TakeError() { return builtintest::TakeError(); }

  static CInstance* Make(int32_t object, float x, float y) { return Command_InstanceCreate(x, y, object); }
};

}  // namespace gametest

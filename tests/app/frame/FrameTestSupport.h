// Shared fixture of the frame and world tests: a game written in code-index mode whose code index i is a
// native function that records the call (code, self, event type and number) and runs the test's action
// for that index; a fake clock; the run started with StartGame and everything freed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_Function.h"
#include "engine/input/IO_State.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_Transition.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/app/Kestrun.h"
#include "run/rooms/RoomTestSupport.h"

namespace frametest {

inline constexpr int kEntries = 64;

struct Call {
  int code;
  int32_t self;  // instance id, -1 for null
  int32_t type;
  int32_t number;
};

inline std::vector<Call> gCalls;
inline std::array<std::function<void(CInstance*)>, kEntries> gActions;

template <int I>
void recordCall(CInstance* self, CInstance*) {
  const SEventContext& c = Event_Context();
  gCalls.push_back(Call{I, self ? self->id : -1, c.type, c.number});
  if (gActions[I]) gActions[I](self);
}

template <int... I>
std::vector<SCompiledCode> makeEntries(std::vector<std::string>& names, std::integer_sequence<int, I...>) {
  return {Code_EventEntry(names[I].c_str(), recordCall<I>)...};
}

using roomtest::Obj;
using roomtest::On;

inline InstanceDesc At(int32_t object, int32_t x = 0, int32_t y = 0, int32_t creationCode = -1) {
  InstanceDesc i;
  i.object = object;
  i.x = x;
  i.y = y;
  i.creationCode.index = creationCode;
  return i;
}

inline RoomDesc Room(const char* name, std::vector<InstanceDesc> instances, int32_t creationCode = -1) {
  RoomDesc r;
  r.name = name;
  r.instances = std::move(instances);
  r.creationCode.index = creationCode;
  return r;
}

// A clock that moves only when the tick sleeps or a test advances it.
struct FakeClock {
  static inline int64_t now = 1000000;
  static inline std::vector<int64_t> sleeps;
  static int64_t Now() { return now; }
  static void Sleep(int64_t us) {
    sleeps.push_back(us);
    now += us;
  }
};

class FrameTest : public roomtest::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    for (int i = 0; i < kEntries; ++i) m_names.push_back("frame_code_" + std::to_string(i));
    m_entries = makeEntries(m_names, std::make_integer_sequence<int, kEntries>{});
    Code_SetCompiledTable(m_entries.data(), kEntries);
    gCalls.clear();
    for (auto& a : gActions) a = nullptr;
    IO_ResetState();
    Events_ResetInputState();
    game.codeMode = CodeMode::Index;
    // Sprite 0: one 16 x 16 frame from the origin; sprite 1: four such frames. Neither is precise.
    m_sprites = Instance_SpriteHooks();
    m_sprites.info = [](int32_t index, SSpriteCollisionInfo* out) {
      if (index != 0 && index != 1) return false;
      *out = {index == 0 ? 1 : 4, 0, 0, 0, 0, 15, 15, false, false};
      return true;
    };
    Instance_SetSpriteHooks(&m_sprites);
    Sprite_SetSizeSource([](int32_t index, int32_t* w, int32_t* h) {
      if (index != 0 && index != 1) return false;
      *w = *h = 16;
      return true;
    });
    FakeClock::now = 1000000;
    FakeClock::sleeps.clear();
    SRunClock clock{FakeClock::Now, FakeClock::Sleep};
    Run_SetClock(&clock);
    Run_InitGlobals();
    // A quit posted by an earlier test's fatal error must not end this run.
    ProcessMessages();
    Runner_Settings().runFlag = 1;
  }

  void TearDown() override {
    if (m_started) EndGame();
    Run_FreePersistentInstances();
    Runner_Settings().runFlag = 0;
    for (auto& a : gActions) a = nullptr;
    gCalls.clear();
    IO_ResetState();
    Events_ResetInputState();
    ObjectLists_Free();
    TimeLine_Free();
    Transition_Free();
    Command_MpPotentialSettings(30.0f, 10.0f, 3.0f, true);
    Run_FreeGlobals();
    Run_SetClock(nullptr);
    Sprite_SetSizeSource(nullptr);
    Instance_SetSpriteHooks(nullptr);
    Instance_SetHooks(nullptr);
    // Every load registers the built-in families again.
    Code_Function_Clear();
    RoomTest::TearDown();
  }

  // Loads the game description with its time lines and starts the game (the first room entered).
  bool Start() {
    if (!LoadGame(game)) return false;
    // Reading the rooms empties the order the header gave; it is taken again here.
    RoomOrder_Load(Loader_RoomOrder(), Loader_RoomOrderCount());
    if (!LoadTimeLines()) return false;
    StartGame();
    m_started = true;
    return true;
  }

  // Runs frames the way the tick does after its wait: the frame, then the room change.
  void Frames(int n) {
    for (int i = 0; i < n && Runner_Settings().runFlag == 1; ++i) Run_Tick();
  }

  // The code indices called so far, in order.
  static std::vector<int> Codes() { return roomtest::CodesOf(gCalls); }
  // The (code, self id) pairs called so far.
  static std::vector<std::pair<int, int32_t>> CodeSelf() { return roomtest::CodeSelfOf(gCalls); }
  // The ids of the current room's active list.
  static std::vector<int32_t> RoomIds() {
    CRoom* room = Room_GetCurrent();
    return room ? ActiveIds(room) : std::vector<int32_t>{};
  }
  // The first instance of the object in the current room.
  static CInstance* First(int32_t object) {
    CRoom* room = Room_GetCurrent();
    for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next)
      if (i->object_index == object) return i;
    return nullptr;
  }

  GameDescription game;
  bool m_started = false;

 private:
  std::vector<std::string> m_names;
  std::vector<SCompiledCode> m_entries;
  SInstanceSpriteHooks m_sprites{};
};

}  // namespace frametest

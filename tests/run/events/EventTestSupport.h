// Shared fixture of the event and time-line tests: a game written in code-index mode whose code index i
// is a native function that records the call (index, self, other, event globals) and then runs the
// test's hook for that index, a current room to create instances in, and everything freed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/IO_State.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/world/Timeline/TimeLine.h"
#include "run/rooms/RoomTestSupport.h"

namespace eventtest {

// Code indices 0..62 are event functions, 63 (kScriptCode) a script function.
inline constexpr int kEntries = 64;
inline constexpr int kScriptCode = kEntries - 1;

struct Call {
  int code;
  int32_t self;   // instance id, -1 for null
  int32_t other;
  int32_t object;  // event globals at the call
  int32_t type;
  int32_t number;
};

inline std::vector<Call> gCalls;
inline std::array<std::function<void(CInstance*, CInstance*)>, kEntries> gHooks;

template <int I>
void recordCall(CInstance* self, CInstance* other) {
  const SEventContext& c = Event_Context();
  gCalls.push_back(Call{I, self ? self->id : -1, other ? other->id : -1, c.objectIndex, c.type, c.number});
  if (gHooks[I]) gHooks[I](self, other);
}

// The last entry is a script function; it records like the others.
inline SValue* recordScript(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  recordCall<kEntries - 1>(self, other);
  return result;
}

template <int... I>
std::vector<SCompiledCode> makeEntries(std::vector<std::string>& names, std::integer_sequence<int, I...>) {
  std::vector<SCompiledCode> entries{Code_EventEntry(names[I].c_str(), recordCall<I>)...};
  entries.push_back(Code_ScriptEntry(names[kEntries - 1].c_str(), recordScript));
  return entries;
}

using roomtest::Obj;
using roomtest::On;

class EventTest : public roomtest::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    for (int i = 0; i < kEntries; ++i) m_names.push_back("ev_code_" + std::to_string(i));
    m_entries = makeEntries(m_names, std::make_integer_sequence<int, kEntries - 1>{});
    Code_SetCompiledTable(m_entries.data(), kEntries);
    gCalls.clear();
    for (auto& h : gHooks) h = nullptr;
    IO_ResetState();
    Events_ResetInputState();
    Events_SetWindowVisible(true);
    game.codeMode = CodeMode::Index;
    // Sprite 0: a 16 x 16 box from the origin, not precise.
    m_sprites = Instance_SpriteHooks();
    m_sprites.info = [](int32_t index, SSpriteCollisionInfo* out) {
      if (index != 0) return false;
      *out = {1, 0, 0, 0, 0, 15, 15, false, false};
      return true;
    };
    Instance_SetSpriteHooks(&m_sprites);
  }
  void TearDown() override {
    for (auto& h : gHooks) h = nullptr;
    gCalls.clear();
    IO_ResetState();
    Events_ResetInputState();
    ObjectLists_Free();
    TimeLine_Free();
    Instance_SetSpriteHooks(nullptr);
    Room_SetCurrent(-1, nullptr);
    delete m_room;
    m_room = nullptr;
    RoomTest::TearDown();
  }

  // Loads the game description, reads its time lines, builds the object lists and makes an empty
  // current room of 640 x 480.
  bool Start() {
    if (!LoadGame(game)) return false;
    if (!LoadTimeLines()) return false;
    ObjectLists_Build();
    m_room = new CRoom();
    Room_SetCurrent(0, m_room);
    return true;
  }

  CInstance* Make(int32_t object, float x = 0, float y = 0) { return m_room->CreateInstance(x, y, object); }

  // The code indices called so far, in order.
  static std::vector<int> Codes() { return roomtest::CodesOf(gCalls); }
  // The (code, self id) pairs called so far.
  static std::vector<std::pair<int, int32_t>> CodeSelf() { return roomtest::CodeSelfOf(gCalls); }

  GameDescription game;
  CRoom* m_room = nullptr;

 private:
  std::vector<std::string> m_names;
  std::vector<SCompiledCode> m_entries;
  SInstanceSpriteHooks m_sprites{};
};

}  // namespace eventtest

#include "Game/Harness/GameHarness.h"

#include "Files/Base/RunSettings.h"
#include "Files/IO/IO_State.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Run_Globals.h"
#include "Files/Run/Run_Load.h"
#include "Files/Run/Run_Main.h"
#include "Game/Native/Game.h"
#include "Kestrun.h"
#include "Platform/MemoryManager.h"

namespace {

// A clock that moves only by the waits the tick asks for, so frames run as fast as they can.
int64_t gNow = 1000000;
int64_t fakeNow() { return gNow; }
void fakeSleep(int64_t us) { gNow += us; }

}  // namespace

bool GameHarness::Start(int32_t room) {
  End();
  Game_Install();
  SRunClock clock{fakeNow, fakeSleep};
  Run_SetClock(&clock);
  Runner_SetCommandLine("");
  Runner_ParseCommandLine(Runner_CommandLine());
  Runner_Init();
  Runner_Startup();
  m_started = true;
  m_frames = 0;
  if (Runner_Settings().runFlag != 1) return false;
  if (room >= 0 && room != Room_GetCurrentIndex()) Run_GotoRoom(room);
  return Runner_Settings().runFlag == 1;
}

bool GameHarness::Running() const { return m_started && Runner_Settings().runFlag == 1; }

void GameHarness::Frames(int n) {
  for (int i = 0; i < n && Running(); ++i) {
    applyInput();
    Run_Tick();
    ProcessMessages();
    ++m_frames;
  }
}

void GameHarness::End() {
  if (!m_started) return;
  EndGame();
  Runner_StopDevices();
  PostQuit();
  Runner_Shutdown();
  Run_FreeGlobals();
  Run_SetClock(nullptr);
  // The program keeps the game file name for its next cycle; a harness run ends here.
  MEM_FREE(Runner_Settings().gameFileName);
  Runner_Settings().gameFileName = nullptr;
  IO_InputState() = SInputState{};
  GameGlobals_Reset();
  Runner_SetCarriedData(nullptr, 0);
  Code_SetCompiledTable(nullptr, 0);
  Instance_SetSlotCount(0);
  Runner_Settings().runFlag = 0;
  m_pending.clear();
  m_started = false;
}

void GameHarness::MouseMove(int32_t x, int32_t y) { m_pending.push_back({Event::Move, x, y}); }
void GameHarness::MouseDown(int32_t button) { m_pending.push_back({Event::ButtonDown, button, 0}); }
void GameHarness::MouseUp(int32_t button) { m_pending.push_back({Event::ButtonUp, button, 0}); }
void GameHarness::KeyDown(int32_t key) { m_pending.push_back({Event::KeyDownEvent, key, 0}); }
void GameHarness::KeyUp(int32_t key) { m_pending.push_back({Event::KeyUpEvent, key, 0}); }

// Makes the scripted input of this frame the input state: a press or release lasts one frame, held
// buttons and keys stay held until released.
void GameHarness::applyInput() {
  SInputState& s = IO_InputState();
  for (int32_t k = 0; k < IO_KEY_COUNT; ++k) s.pressed[k] = s.released[k] = 0;
  for (int32_t b = 0; b <= IO_MOUSE_BUTTONS; ++b) s.mousePressed[b] = s.mouseReleased[b] = 0;
  for (const Event& e : m_pending) {
    bool key = e.kind == Event::KeyDownEvent || e.kind == Event::KeyUpEvent;
    bool down = e.kind == Event::ButtonDown || e.kind == Event::KeyDownEvent;
    if (e.kind == Event::Move) {
      IO_StandIn().mouseX = e.a;
      IO_StandIn().mouseY = e.b;
    } else if (key && e.a >= 0 && e.a < IO_KEY_COUNT) {
      (down ? s.pressed : s.released)[e.a] = 1;
      s.held[e.a] = down ? 1 : 0;
    } else if (!key && e.a >= 1 && e.a <= IO_MOUSE_BUTTONS) {
      (down ? s.mousePressed : s.mouseReleased)[e.a] = 1;
      s.mouseHeld[e.a] = down ? 1 : 0;
    }
  }
  m_pending.clear();
}

int32_t GameHarness::Room() const { return Room_GetCurrentIndex(); }

std::vector<CInstance*> GameHarness::Instances(int32_t object) const {
  std::vector<CInstance*> out;
  CRoom* room = Room_GetCurrent();
  for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next) {
    if (i->destroyed) continue;
    CObject* obj = Object_Get(i->object_index);
    if (i->object_index == object || (obj && obj->IsAncestor(object))) out.push_back(i);
  }
  return out;
}

bool GameHarness::GrabFrame(std::vector<uint8_t>*, int32_t*, int32_t*) const { return false; }

#include "Game/Harness/GameHarness.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Base/RunSettings.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Drawing/Graphics_ReadBack.h"
#include "engine/input/IO_Main.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Game/Native/Game.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Window/Window.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// A clock that moves only by the waits the tick asks for, so frames run as fast as they can.
int64_t gNow = 1000000;
int64_t fakeNow() { return gNow; }
void fakeSleep(int64_t us) { gNow += us; }

bool gOwnSaveArea = true;

GraphicsDevice* undrawnDevice(const GfxPresentParams& params) { return GraphicsDevice_CreateGL(params, false); }

// The harness's own save area: a private folder for the whole process (set before the runner first
// asks for its save folder), removed at exit.
const std::string& harnessDataHome() {
  static std::string home;
  if (home.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ksharness_XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      home = pattern;
      setenv("XDG_DATA_HOME", home.c_str(), 1);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(harnessDataHome(), ec);
      });
    }
  }
  return home;
}

// Every run ends by emptying its save area, so no file of one test reaches the next.
void emptySaveArea() {
  if (!gOwnSaveArea) return;
  const std::string& home = harnessDataHome();
  const char* save = GetSaveDirectory();
  if (home.empty() || !save || std::string(save).rfind(home + "/", 0) != 0) return;
  std::error_code ec;
  std::filesystem::remove_all(save, ec);
}

}  // namespace

void GameHarness::UseOwnSaveArea(bool on) { gOwnSaveArea = on; }

bool GameHarness::Start(int32_t room) {
  End();
  if (gOwnSaveArea) harnessDataHome();
  Game_Install();
  SRunClock clock{fakeNow, fakeSleep};
  Run_SetClock(&clock);
  m_drawn = m_drawFrames;
  if (!m_drawn) GR_D3D_SetDeviceFactory(undrawnDevice);
  Runner_SetCommandLine("");
  Runner_ParseCommandLine(Runner_CommandLine());
  Runner_Init();
  Runner_Startup();
  m_started = true;
  m_frames = 0;
  if (Runner_Settings().runFlag != 1) return false;
  if (room >= 0 && room != Room_GetCurrentIndex()) Run_GotoRoom(room);
  // The first step takes the input state as it stands; input given from here on reaches the game.
  Frames(1);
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
  emptySaveArea();
  Run_FreeGlobals();
  Run_SetClock(nullptr);
  if (!m_drawn) GR_D3D_SetDeviceFactory(nullptr);
  // The program keeps the game file name for its next cycle; a harness run ends here.
  MEM_FREE(Runner_Settings().gameFileName);
  Runner_Settings().gameFileName = nullptr;
  IO_ResetState();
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

void GameHarness::Resize(int32_t width, int32_t height) { Window_SetClientSize(width, height); }

void GameHarness::ToggleFullScreen() {
  constexpr int32_t kVkReturn = 13;
  HostEvent e;
  e.kind = HostEventKind::KeyDown;
  e.key = kVkReturn;
  e.modifiers = HostMod::Alt;
  Window_PushEvent(e);
  e.kind = HostEventKind::KeyUp;
  Window_PushEvent(e);
}

// Hands the scripted input of this frame to the input module's window entry points, in order; the
// frame's input update then makes it current.
void GameHarness::applyInput() {
  for (const Event& e : m_pending) {
    switch (e.kind) {
      case Event::Move:
        m_mouseX = e.a;
        m_mouseY = e.b;
        IO_OnMouseMove(e.a, e.b);
        break;
      case Event::ButtonDown: IO_OnMouseDown(e.a, m_mouseX, m_mouseY); break;
      case Event::ButtonUp: IO_OnMouseUp(e.a, m_mouseX, m_mouseY); break;
      case Event::KeyDownEvent: IO_OnKeyDown(e.a, false); break;
      case Event::KeyUpEvent: IO_OnKeyUp(e.a); break;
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

bool GameHarness::GrabFrame(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height) const {
  if (!m_drawn) return false;
  int32_t w = 0, h = 0;
  uint32_t* pixels = GR_D3D_ReadScreenPixels(-1, -1, 0, 0, &w, &h);
  if (!pixels) return false;
  rgba->resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    uint32_t p = pixels[i];  // blue in the low byte
    (*rgba)[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    (*rgba)[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    (*rgba)[i * 4 + 2] = static_cast<uint8_t>(p);
    (*rgba)[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  MEM_FREE(pixels);
  *width = w;
  *height = h;
  return true;
}

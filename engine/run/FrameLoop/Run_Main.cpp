// The main loop's tick with its wait, the start of the run, the debugger's entries and the run's reset.
#include "engine/run/FrameLoop/Run_Main.h"

#include "engine/core/Files/Variable_WorkingDirectory.h"

#include <cstdlib>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Timing.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/run/FrameLoop/Run_Hooks.h"
#include "engine/render/Graphics_API/Graphics_Display.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/input/IO_Services.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main_Internal.h"
#include "engine/audio/Audio_Services.h"
#include "engine/core/Base/CommandLine.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// State shared by the functions below: the pending room-change code, the pause and wait switches
// and the frame clock. Events set the code during a frame, and it is acted on only once that frame
// is over.
SRunState gRun;
const SRunClock kRealClock = {Timing_Microseconds, Timing_Sleep};
// Times are in microseconds. Tests or other callers can swap this copy, while kRealClock stays as
// the fallback.
SRunClock gClock = kRealClock;

const char* kStars = "**********************************";

// What the tick does with the room-change code after a frame; false when the run ends.
bool applyRoomChange() {
  switch (gRun.roomChange) {
    case kRoomChangeQuit:
    case kRoomChangeEndGame:
      Runner_Settings().runFlag = 0;
      return false;
    case kRoomChangeRestart:
      EndGame();
      // Cleared between the two calls: a code left by EndGame is dropped, but one set while
      // StartGame runs survives for the next tick, where runEndsThisTick can see it.
      gRun.roomChange = kRoomChangeNone;
      StartGame();
      return true;
    case kRoomChangeNone:
      return true;
    default:
      Run_GotoRoom(gRun.roomChange);
      return true;
  }
}

// True when this tick's frame is the run's last: the game already ended or quit (a create, room-start or
// game-start event called game_end, or a switch to another game is pending) and nothing holds the frame
// back. Such a frame is never shown, so the tick does not sleep out a frame period for it.
bool runEndsThisTick() {
  if (gRun.paused) return false;
  return gRun.roomChange == kRoomChangeEndGame || gRun.roomChange == kRoomChangeQuit || Runner_HasPendingSwitch();
}

}  // namespace

SRunState& Run_State() { return gRun; }
int64_t Run_Now() { return gClock.now(); }
void Run_Sleep(int64_t microseconds) { gClock.sleep(microseconds); }

// Copies the struct, so the caller need not keep it. A null pointer or a clock lacking either
// function brings back the real clock.
void Run_SetClock(const SRunClock* clock) { gClock = clock && clock->now && clock->sleep ? *clock : kRealClock; }

void Run_SetQueuedLoadHandler(bool (*handler)()) { gRun.queuedLoad = handler; }

void Run_InitGlobals() {
  SRunGlobals& g = Globals_Run();
  g.score = 0;
  g.lives = -1;
  g.health = 100.0;
  g.cursorSprite = -1;
  g.transitionKind = 0;
  g.showScore = true;
  g.showLives = false;
  g.showHealth = false;
  g.captionSetByGame = false;
  Globals_SetCaptionScore("");
  Globals_SetCaptionLives("");
  Globals_SetCaptionHealth("Health: ");
  g.drawingEnabled = true;
  g.frameNumber = 0;
  GR_AppSurface_Reset();
  gRun.roomChange = kRoomChangeNone;
  gRun.paused = false;
  gRun.waitEnabled = true;
  Run_InstallHooks();
  Run_ClearDeferredLists();
}

void Run_FreeGlobals() {
  Variable_FreeWorkingDirectory();
  SRunGlobals& g = Globals_Run();
  Globals_SetCaptionScore(nullptr);
  Globals_SetCaptionLives(nullptr);
  Globals_SetCaptionHealth(nullptr);
  g.gameId = 0;
  GR_AppSurface_Reset();
  gRun.waitForDebugger = false;
  Run_FreeDeferredLists();
}

void Run_EnterMainLoop() {
  int64_t now = Run_Now();
  SFrameClock& c = gRun.clock;
  // Starting the schedule at the present makes the first tick wait about one full frame period.
  c.target = now;
  c.secondStart = now;
  c.framesThisSecond = 0;
  c.fps = 0;
  ProcessMessages();
  DebugConsole->Output("%s\nEntering main loop.\n%s.\n", kStars, kStars);
  c.previousFrame = Run_Now();
  if (gRun.waitForDebugger) {
    // Must follow Run_Start's own reset of the pause. Ticks go on while paused, without frames, so
    // the debugger hook still gets called.
    gRun.paused = true;
    Profiler_Init();
    LogConsole->Output("...Waiting for debugger to connect...\n");
  }
}

void Run_Start() {
  RunSettings& s = Runner_Settings();
  if (s.runFlag == 0) {
    s.runFlag = 1;
    StartGame();
  }
  // Set again whatever StartGame left in the flag, so the run goes on from here.
  s.runFlag = 1;
  gRun.paused = false;
  Run_EnterMainLoop();
}

void Run_Stop() {
  Runner_Settings().runFlag = 0;
  gRun.paused = false;
}

// Sleeps out the rest of the frame period, runs one frame unless paused, then carries out any room
// change. Returns the room speed, read again after the frame because the frame may have changed
// it.
int64_t Run_Tick() {
  Profiler_BeginFrame();
  MemoryManager::NextFrame();
  SFrameClock& c = gRun.clock;
  int64_t now = Run_Now();
  // The target can lie ahead of now, as when sleeping is disabled or the clock was set back.
  // Without this, elapsed would be negative and the wait longer than a period.
  if (now < c.target) c.target = now;
  int32_t speed = Globals_RoomSpeed();
  int64_t elapsed = now - c.target;
  if (Profiler_IsOn()) elapsed -= Profiler_OwnTime();
  // At speed 50 a period is 20000. With target 100000 and now 105000, elapsed is 5000, the wait
  // 15000 and the new target 120000. With now 130000 the result is -10000, so the wait is 0 and
  // the target becomes 130000.
  double waitReal = 1000000.0 / speed - static_cast<double>(elapsed);
  if (waitReal < 0) waitReal = 0;
  int64_t wait = static_cast<int64_t>(waitReal);
  // Taking off the profiler's time can make elapsed negative: at speed 1, -5000 gives 1005000, cut
  // here to one second.
  if (static_cast<float>(wait) > 1000000.0f) wait = 1000000;
  if (runEndsThisTick()) {
    wait = 0;
  } else if (gRun.waitEnabled) {
    Profiler_BeginStep("Wait");
    Run_Sleep(wait);
    Profiler_EndStep();
  }
  // The run may have been stopped before or during the sleep; no frame is run then.
  if (Runner_Settings().runFlag == 0) {
    Profiler_EndFrame();
    return speed;
  }

  // A late frame resets the schedule instead of catching up.
  c.target = now + wait;
  // After a clock set back, a later secondStart would hold up the frame count until time caught
  // up.
  if (c.target < c.secondStart) c.secondStart = c.target;
  // Compares whole seconds: going from 1990000 to 2010000 crosses from 1 to 2, so the count is
  // published as fps.
  if (c.target / 1000000 > c.secondStart / 1000000) {
    c.fps = c.framesThisSecond;
    c.framesThisSecond = 0;
    c.secondStart = c.target;
  }
  ++c.framesThisSecond;
  Sound_Tick();

  if (!gRun.paused) {
    if (GR_Window_ResetPending()) {
      GR_D3D_ResetDisplay();
      GR_Window_SetResetPending(false);
    }
    GR_D3D_StartFrame();
    Profiler_BeginStep("Frame");
    Run_Frame();
    Profiler_EndStep();
    IO_DrawVirtualKeys();
    GR_D3D_EndFrame(gRun.roomChange == kRoomChangeNone && Globals_Run().drawingEnabled);
    // Replaces any code the frame set, so a pending switch wins over a room change or restart.
    if (Runner_HasPendingSwitch()) gRun.roomChange = kRoomChangeQuit;
    if (!applyRoomChange()) return Globals_RoomSpeed();
  }
  Profiler_EndFrame();
  if (Run_Hooks().debuggerUpdate) Run_Hooks().debuggerUpdate();
  return Globals_RoomSpeed();
}

void Run_PauseForDebugger() { gRun.paused = true; }

// Runs a single frame and leaves the pause on; does nothing unless the game is both running and
// paused.
void Run_DebugStep() {
  if (Runner_Settings().runFlag == 1 && gRun.paused) Run_DebugFrame();
}

void Run_DebugFrame() {
  ProcessMessages();
  Run_Frame();
  if (gRun.roomChange == kRoomChangeNone && Globals_Run().drawingEnabled) {
    // Ends the current frame and at once opens the next, so drawing between steps has an open
    // frame; Run_Tick instead opens its frame just before running it.
    GR_D3D_EndFrame(true);
    GR_D3D_StartFrame();
  }
  switch (gRun.roomChange) {
    case kRoomChangeQuit:
    case kRoomChangeEndGame:
      Runner_Settings().runFlag = 0;
      break;
    case kRoomChangeNone:
      ProcessMessages();
      break;
    case kRoomChangeRestart:
      EndGame();
      gRun.roomChange = kRoomChangeNone;
      StartGame();
      // The fixed seed makes std::rand give the same sequence after each restart made here.
      std::srand(2101988);
      ProcessMessages();
      break;
    default:
      Run_GotoRoom(gRun.roomChange);
      ProcessMessages();
      break;
  }
}

bool Run_IsPaused() { return gRun.paused; }
void Run_SetPaused(bool paused) { gRun.paused = paused; }
void Run_SetWaitForDebugger(bool wait) { gRun.waitForDebugger = wait; }
bool Run_GetWaitForDebugger() { return gRun.waitForDebugger; }

int32_t Run_GetRoomChange() { return gRun.roomChange; }

// Points at the live code, so later changes show through it.
const int32_t* Run_RoomChangeWord() { return &gRun.roomChange; }
void Run_SetRoomChange(int32_t code) { gRun.roomChange = code; }
// The count from the last completed second; 0 until the first second boundary after the main loop
// is entered.
int32_t Run_FramesPerSecond() { return gRun.clock.fps; }
void Run_SetWaitEnabled(bool enabled) { gRun.waitEnabled = enabled; }
int64_t Run_TargetTime() { return gRun.clock.target; }
int64_t Run_DeltaTime() { return gRun.clock.deltaTime; }

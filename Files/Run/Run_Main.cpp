/*
 * Drives the game in timed ticks. Run_Start starts the game if the run flag was off and sets the
 * clock; each Run_Tick then waits, keeps the fps count, draws a frame unless paused and acts on
 * the room-change code that the frame left in the shared run state. Quitting and ending clear the
 * run flag instead of leaving the process.
 */
#include "Files/Run/Run_Main.h"

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Base/Timing.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Graphics_API/Graphics_Services.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Event.h"
#include "Files/Run/Run_Load.h"
#include "Files/Sound/Audio_Services.h"
#include "Kestrun.h"
#include "Platform/MemoryManager.h"

namespace {

struct FrameClock {
  int64_t target = 0;
  int64_t secondStart = 0;
  int32_t framesThisSecond = 0;
  int32_t fps = 0;
  int64_t previousFrame = 0;
  int64_t frameNumber = 0;
};

struct RunState {
  int32_t roomChange = kRoomChangeNone;
  bool paused = false;
  bool waitEnabled = true;
  bool drawingEnabled = true;
  FrameClock clock;
};

RunState gRun;

const char* kStars = "**********************************";

}  // namespace

void Run_InitGlobals() {
  gRun.roomChange = kRoomChangeNone;
  gRun.drawingEnabled = true;
  gRun.clock.frameNumber = 0;
}

void Run_FreeGlobals() {}

void StartGame() {
  DebugConsole->Output("StartGame()\n");
  gRun.clock.frameNumber = 0;
  // A game without rooms has nothing to run: it ends after its first tick.
  if (Loader_RoomOrderCount() == 0) {
    DebugConsole->Output("The game has no rooms.\n");
    gRun.roomChange = kRoomChangeEndGame;
  }
  Library_RunInitCode();
  DebugConsole->Output("StartGame() - DONE\n");
  LogTotalMemory();
}

void EndGame() {}

void Run_EnterMainLoop() {
  int64_t now = Timing_Microseconds();
  // Both marks start at now, so the first tick waits about one frame from here; a target left at 0
  // would look like a very late frame.
  gRun.clock.target = now;
  gRun.clock.secondStart = now;
  gRun.clock.framesThisSecond = 0;
  gRun.clock.fps = 0;
  ProcessMessages();
  DebugConsole->Output("%s\nEntering main loop.\n%s.\n", kStars, kStars);
  gRun.clock.previousFrame = Timing_Microseconds();
}

void Run_Start() {
  RunSettings& s = Runner_Settings();
  // With the flag already set the game is not started again: the call only ends a pause and resets
  // the clock.
  if (s.runFlag == 0) {
    s.runFlag = 1;
    StartGame();
  }
  s.runFlag = 1;
  gRun.paused = false;
  Run_EnterMainLoop();
}

void Run_Stop() {
  Runner_Settings().runFlag = 0;
  gRun.paused = false;
}

int32_t Run_RoomSpeed() { return 60; }

int64_t Run_Tick() {
  MemoryManager::NextFrame();
  FrameClock& c = gRun.clock;
  int64_t now = Timing_Microseconds();
  // The target can lie ahead of now, for example when the last wait was skipped. Pulling it back
  // keeps elapsed from going negative and the wait from exceeding one frame.
  if (now < c.target) c.target = now;
  int32_t speed = Run_RoomSpeed();
  int64_t elapsed = now - c.target;
  // At speed 60 a frame lasts 16666.67 microseconds; with 4000 gone since the last target the wait
  // is 12666. A late frame waits 0, and the lost time is not caught up, because the next target
  // counts from now.
  double waitReal = 1000000.0 / speed - static_cast<double>(elapsed);
  if (waitReal < 0) waitReal = 0;
  int64_t wait = static_cast<int64_t>(waitReal);
  if (static_cast<float>(wait) > 1000000.0f) wait = 1000000;
  if (gRun.waitEnabled) Timing_Sleep(wait);
  // Tested after the wait and before the clock moves on, so a stopped game gets no further frame
  // and no count.
  if (Runner_Settings().runFlag == 0) return speed;

  c.target = now + wait;
  if (c.target < c.secondStart) c.secondStart = c.target;
  // Whole seconds are compared: going from 2990000 to 3006666 crosses from 2 to 3, so the count is
  // published as fps and the current frame becomes the first of the new second.
  if (c.target / 1000000 > c.secondStart / 1000000) {
    c.fps = c.framesThisSecond;
    c.framesThisSecond = 0;
    c.secondStart = c.target;
  }
  ++c.framesThisSecond;
  Sound_Tick();

  if (!gRun.paused) {
    GR_D3D_ResetDisplay();
    GR_D3D_StartFrame();
    Run_Frame();
    IO_DrawVirtualKeys();
    GR_D3D_EndFrame(gRun.roomChange == kRoomChangeNone && gRun.drawingEnabled);
    // A pending switch overrides the code set during the frame, so even a restart becomes a quit.
    if (Runner_HasPendingSwitch()) gRun.roomChange = kRoomChangeQuit;
    switch (gRun.roomChange) {
      case kRoomChangeQuit:
      case kRoomChangeEndGame:
        // The code is not reset on this path, so Run_GetRoomChange still tells which end was asked
        // for.
        Runner_Settings().runFlag = 0;
        return speed;
      case kRoomChangeRestart:
        // Cleared before StartGame, which may set the end-game code itself; clearing it afterwards
        // would lose that.
        gRun.roomChange = kRoomChangeNone;
        EndGame();
        StartGame();
        break;
      default:
        gRun.roomChange = kRoomChangeNone;
        break;
    }
  }
  Debug_Update();
  return Run_RoomSpeed();
}

void Run_Frame() {
  int64_t now = Timing_Microseconds();
  gRun.clock.previousFrame = now;
  IO_Update();
  ++gRun.clock.frameNumber;
}

int32_t Run_GetRoomChange() { return gRun.roomChange; }
void Run_SetRoomChange(int32_t code) { gRun.roomChange = code; }
int32_t Run_FramesPerSecond() { return gRun.clock.fps; }
void Run_SetWaitEnabled(bool enabled) { gRun.waitEnabled = enabled; }
int64_t Run_TargetTime() { return gRun.clock.target; }

// The run library's part of the hooks: events, the room change, the frame rate, the window's size from
// the header, the frame's deferred lists for scoped variables, push notifications; and the loaded game's
// tables, kept until the next load.
#include "engine/core/System/Platform.h"
#include "engine/run/FrameLoop/Run_DeferredAccess.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "support/TestHooks.h"

void TestHooks_run(STestHooks* h) {
  TestHooks_net(h);
  h->core.windowWidth = Runner_WindowWidth;
  h->core.windowHeight = Runner_WindowHeight;
  h->world.performEvent = PerformEventInstance;
  h->world.performListed = Events_PerformListed;
  h->world.roomChangePending = [] { return Run_GetRoomChange() != kRoomChangeNone; };
  h->world.framesPerSecond = Run_FramesPerSecond;
  h->variables.forEachObjectChange = Run_ForEachObjectChange;
  h->variables.forEachActivation = Run_ForEachActivation;
  h->errors.quitRoom = [] { Run_SetRoomChange(kRoomChangeQuit); };
  h->run.pushEvents = Push_ProcessEvents;
  h->freeKept[kKeptGame] = Loader_FreeResources;  // a loaded game's tables live until the next load
  TestHooks_InstallRun(h);
}

void TestHooks_InstallRun(STestHooks* h) {
  TestHooks_InstallRender(h);
  Variable_SetDefaultHooks(&h->variables);
  Run_SetHooks(&h->run);
}

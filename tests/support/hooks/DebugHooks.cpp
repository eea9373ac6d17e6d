// The debug library's part of the hooks: the console's feed to the debugger's windows, the error form and
// the remote debugger at an error, the debug overlay, the debugger's update and its form.
#include "engine/debug/Debug_Frame.h"
#include "engine/debug/Debug_Overlay.h"
#include "engine/debug/Debug_Services.h"
#include "engine/debug/ErrorForm.h"
#include "support/TestHooks.h"

void TestHooks_debug(STestHooks* h) {
  TestHooks_run(h);
  h->core.consoleLine = [](const char* line) {
    DebugForm_OnConsoleOutput(line);
    Debug_AppendConsoleText(line);
  };
  h->errors.showForm = ErrorForm_Show;
  h->errors.debuggerConnected = Debug_IsConnected;
  h->errors.waitAtError = Debug_WaitAtError;
  h->render.overlayInit = DebugOverlay_Init;
  h->render.overlayEndFrame = DebugOverlay_EndFrame;
  h->render.overlayShutdown = DebugOverlay_Shutdown;
  h->render.overlayFigures = DebugOverlay_GetFPSFigures;
  h->run.debuggerUpdate = Debug_Update;
  h->run.debugWindowExists = [] { return DebugForm_Get() != nullptr; };
  h->run.debugWindowCreate = [] { DebugForm_Create(); };
  h->run.debugWindowDelete = DebugForm_Delete;
  h->run.debugWindowUpdate = [] {
    if (CDebugForm* form = DebugForm_Get()) form->Update();
  };
  TestHooks_InstallRun(h);
}

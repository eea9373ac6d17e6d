// Input start-up, the step's update and shut-down.
#include "Files/IO/IO_Services.h"

#include <cstdint>

#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main_Internal.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Host/Window/CursorPosition.h"

void IO_Init() {
  IO_Clear();
  IO_ResetKeyMap();
  IO_MakeVirtualKeys();
}

// The flags of the previous step are cleared before the new input is taken in; the other way
// round, presses recorded by the snapshot could be wiped before anything reads them.
void IO_Update() {
  IO_ClearStepFlags();
  IO_SnapshotWindowInput();
  Gamepad_Update();
}

void IO_Shutdown() {
  Gamepad_Shutdown();
  IO_FreeVirtualKeys();
}

void IO_RefreshCursorOnScreen(int32_t* x, int32_t* y) { Window_CursorOnScreen(x, y); }

// Only the flags are zeroed. The keys themselves stay in the list, unlike in IO_Shutdown, which
// frees them.
void IO_ClearVirtualKeys() {
  for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i) IO_GetVirtualKey(i)->flags = 0;
}
void IO_DrawVirtualKeys() {}

// Input start-up, the step's update and shut-down.
#include "engine/input/IO_Services.h"

#include <cstdint>

#include "engine/input/Gamepad_Class.h"
#include "engine/input/IO_Main_Internal.h"
#include "engine/input/IO_Record.h"
#include "engine/input/IO_VirtualKeys.h"
#include "Host/Window/CursorPosition.h"

void IO_Init() {
  IO_ClearTouches();
  IO_Clear();
  IO_ResetKeyMap();
  IO_OpenRecordFile();
  IO_MakeVirtualKeys();
}

void IO_Update() {
  IO_ClearStepFlags();
  if (IO_IsPlayingBack()) {
    IO_PlaybackFrame();
  } else {
    IO_SnapshotWindowInput();
    Gamepad_Update();
    IO_UpdateVirtualKeys();
  }
  IO_RecordFrame();
}

void IO_Shutdown() {
  Gamepad_Shutdown();
  IO_CloseRecordFile();
  IO_FreeVirtualKeys();
}

void IO_RefreshCursorOnScreen(int32_t* x, int32_t* y) { Window_CursorOnScreen(x, y); }

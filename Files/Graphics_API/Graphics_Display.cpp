/*
 * Keeps the application surface's enabled switch together with the size to restore, which is
 * copied from the run globals when the switch is set. The GUI reset is simply forwarded.
 */
#include "Files/Graphics_API/Graphics_Display.h"

#include "Files/Graphics_API/Graphics_Gui.h"
#include "Files/Run/Run_Globals.h"

namespace {

struct DisplayState {
  bool appSurfaceEnabled = true;
  // Both sizes stay -1 until GR_AppSurface_SetEnabled is first called, so -1 from
  // GR_AppSurface_RestoreSize means that no size was stored.
  int32_t restoreWidth = -1;
  int32_t restoreHeight = -1;
};

DisplayState& display() {
  static DisplayState s;
  return s;
}

}  // namespace

void GR_Display_ResetGUI() { GR_Gui_Reset(); }

bool GR_AppSurface_IsEnabled() { return display().appSurfaceEnabled; }

void GR_AppSurface_SetEnabled(bool on) {
  DisplayState& s = display();
  // The size is taken only while the surface is still on. Switching off at 640x480 stores 640x480,
  // and a second switch-off or the switch back on leaves that size alone, even if the globals have
  // changed since.
  if (s.appSurfaceEnabled) {
    s.restoreWidth = Run_Globals().applicationSurfaceWidth;
    s.restoreHeight = Run_Globals().applicationSurfaceHeight;
  }
  s.appSurfaceEnabled = on;
}

void GR_AppSurface_RestoreSize(int32_t* width, int32_t* height) {
  *width = display().restoreWidth;
  *height = display().restoreHeight;
}

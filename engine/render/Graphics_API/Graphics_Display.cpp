/*
 * Holds the application surface's switches and sizes in one record that lives for the run, and
 * passes the GUI reset on to the GUI settings. These setters only store values and never touch a
 * surface or the device.
 */
#include "engine/render/Graphics_API/Graphics_Display.h"

#include "engine/render/Graphics_API/Graphics_Gui.h"

namespace {

struct AppSurfaceSettings {
  bool enabled = true;
  bool drawEnabled = true;
  int32_t width = -1, height = -1;
  int32_t restoreWidth = -1, restoreHeight = -1;
};

AppSurfaceSettings& appSurface() {
  static AppSurfaceSettings s;
  return s;
}

}  // namespace

void GR_Display_ResetGUI() { GR_Gui_Reset(); }

bool GR_AppSurface_IsEnabled() { return appSurface().enabled; }

void GR_AppSurface_SetEnabled(bool on) {
  AppSurfaceSettings& s = appSurface();
  // A second switch-off keeps the first stored size: on at 640 x 480, off, size set to 320 x 240,
  // off again still restores 640 x 480.
  if (s.enabled) s.restoreWidth = s.width, s.restoreHeight = s.height;
  s.enabled = on;
}

bool GR_AppSurface_IsDrawEnabled() { return appSurface().drawEnabled; }
void GR_AppSurface_SetDrawEnabled(bool on) { appSurface().drawEnabled = on; }

void GR_AppSurface_GetSize(int32_t* width, int32_t* height) {
  *width = appSurface().width;
  *height = appSurface().height;
}

void GR_AppSurface_SetSize(int32_t width, int32_t height) {
  appSurface().width = width;
  appSurface().height = height;
}

void GR_AppSurface_RestoreSize(int32_t* width, int32_t* height) {
  *width = appSurface().restoreWidth;
  *height = appSurface().restoreHeight;
}

void GR_AppSurface_Reset() { appSurface() = AppSurfaceSettings{}; }

// Placeholder of the rendering state behind view_current and display_aa until the rendering subsystem
// keeps it.
#include "engine/render/Graphics_API/Graphics_Variables.h"

namespace {
int32_t gCurrentView = 0;
int32_t gDisplayAA = 0;
}  // namespace

int32_t GR_View_GetCurrent() { return gCurrentView; }
void GR_View_SetCurrent(int32_t view) { gCurrentView = view; }
int32_t GR_Display_GetAA() { return gDisplayAA; }
void GR_Display_SetAA(int32_t levels) { gDisplayAA = levels; }

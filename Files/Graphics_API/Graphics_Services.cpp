// The rendering entry points that start-up and shut-down call; the device itself comes with rendering.
#include "Files/Graphics_API/Graphics_Services.h"

#include "Host/Window/Window.h"

namespace {
uint32_t gWindowColour = 0xFF000000u | 0xFFFFFFu;
int gCursor = 0;
}  // namespace

void InitD3DFunctions() {}
void InitVertexFunctions() {}
void InitShaderFunctions() {}
void InitVertexFormatFunctions() {}

void GR_View_ClearAllMappings() {}

void GR_Window_Create(int width, int height) { Window_Create(width, height, "", false); }
void GR_Window_Destroy() { Window_Destroy(); }
void GR_D3D_ShowPendingWindow() {}
bool GR_D3D_Init(int, int, uint32_t) { return true; }
void GR_D3D_Shutdown() {}
void GR_D3D_StartFrame() {}
void GR_D3D_EndFrame(bool) {}
void GR_D3D_ResetDisplay() {}
void GR_D3D_PrepareForDialog() {}
void GR_Display_SetAll(int, int, int, int) {}
void GR_Window_SetCursor(int cursor) { gCursor = cursor; }
void GR_Window_SetColour(uint32_t rgb) { gWindowColour = 0xFF000000u | (rgb & 0xFFFFFFu); }
const char* GR_Window_GetCaption() { return Window_GetTitle(); }

// What the runtime and the world call of the rendering subsystem: the main window, the device, frames.
#pragma once
#include <cstddef>
#include <cstdint>

void InitD3DFunctions();
void InitVertexFunctions();
void InitShaderFunctions();
void InitVertexFormatFunctions();

void GR_Texture_SetBuiltinImages(const void* imageTable);
void GR_Draw_SetCirclePrecision(int precision);
void GR_View_ClearAllMappings();

// Creates the main window centred on the desktop.
void GR_Window_Create(int width, int height);
void GR_Window_Destroy();
void GR_D3D_ShowPendingWindow();
// True when the device started.
bool GR_D3D_Init(int width, int height, uint32_t infoFlags);
void GR_D3D_Shutdown();
void GR_D3D_StartFrame();
void GR_D3D_EndFrame(bool present);
void GR_D3D_ResetDisplay();
void GR_D3D_PrepareForDialog();
void GR_Display_SetAll(int width, int height, int refresh, int depth);
void GR_Window_SetCursor(int cursor);
void GR_Window_SetColour(uint32_t rgb);
// The window's current caption, UTF-8.
const char* GR_Window_GetCaption();
// A texture from one encoded image of the data file (PNG in practice); returns its id.
int32_t GR_Texture_CreateFromImage(const uint8_t* data, size_t length, int unused, uint32_t flagBit);
// Frees the textures, vertex formats and the device's frame-rate log at shut-down.
void GR_Texture_Shutdown();

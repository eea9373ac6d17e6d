// The render library's part of the hooks: the window's part in dialogs, the GUI size reset and the
// rectangle a room draws.
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Display.h"
#include "engine/render/Graphics_API/Graphics_Rectangle.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "support/TestHooks.h"

void TestHooks_render(STestHooks* h) {
  TestHooks_world(h);
  h->core.prepareForDialog = GR_D3D_PrepareForDialog;
  h->core.windowCaption = GR_Window_GetCaption;
  h->core.setWindowColour = GR_Window_SetColour;
  h->world.resetGUI = GR_Display_ResetGUI;
  h->world.drawRectangle = GR_Draw_RectangleColour;
  TestHooks_InstallRender(h);
}

void TestHooks_InstallRender(STestHooks* h) {
  TestHooks_InstallWorld(h);
  Render_SetHooks(&h->render);
}

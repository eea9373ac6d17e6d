// The input library's part of the hooks: the mouse devices' positions and letting go of held keys after
// an error; and the pads the gamepad family makes.
#include "engine/input/Gamepad_Class.h"
#include "engine/input/IO_Main.h"
#include "support/TestHooks.h"

void TestHooks_input(STestHooks* h) {
  TestHooks_assets(h);
  h->render.deviceMouseX = IO_GetDeviceMouseX;
  h->render.deviceMouseY = IO_GetDeviceMouseY;
  h->errors.clearInput = IO_Clear;
  h->freeKept[kKeptPads] = Gamepad_Shutdown;
  TestHooks_InstallRender(h);
}

// Input entry points; keyboard, mouse and pads come with the input subsystem.
#include "Files/IO/IO_Services.h"

#include <cstdint>

#include "Files/IO/IO_VirtualKeys.h"

void InitGamepadFunctions() {}
void IO_Init() { IO_MakeVirtualKeys(); }
void IO_Update() {}
void IO_Clear() {}
void IO_Shutdown() { IO_FreeVirtualKeys(); }
void IO_ClearVirtualKeys() {
  for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i) IO_GetVirtualKey(i)->flags = 0;
}
void IO_DrawVirtualKeys() {}

// Input entry points; keyboard, mouse and pads come with the input subsystem.
#include "Files/IO/IO_Services.h"

void InitGamepadFunctions() {}
void IO_Init() {}
void IO_Update() {}
void IO_Clear() {}
void IO_Shutdown() {}
void IO_ClearVirtualKeys() {}
void IO_DrawVirtualKeys() {}

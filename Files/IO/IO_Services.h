// Input start-up and shut-down.
#pragma once

void InitGamepadFunctions();
void IO_Init();
void IO_Update();
void IO_Clear();
void IO_Shutdown();
void IO_ClearVirtualKeys();
void IO_DrawVirtualKeys();

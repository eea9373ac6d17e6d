// Input start-up and shut-down, the step's update and the virtual keys' room and frame hooks.
#pragma once
#include "engine/input/IO_Main.h"

void IO_Init();
void IO_Shutdown();
void IO_ClearVirtualKeys();
void IO_DrawVirtualKeys();

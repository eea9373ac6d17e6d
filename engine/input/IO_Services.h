// Input start-up and shut-down, the step's update and the virtual keys' room and frame hooks.
#pragma once
#include "engine/input/IO_Main.h"
#include "engine/input/IO_VirtualKeys.h"

void IO_Init();
void IO_Shutdown();

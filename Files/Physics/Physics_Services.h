// Physics entry points called by start-up.
#pragma once

void InitPhysicsFunctions();
// Routes the physics library's assertions to the engine's handler.
void Physics_InstallAssertHook();

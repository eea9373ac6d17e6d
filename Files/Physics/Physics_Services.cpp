/*
 * Empty start-up hooks: calling them registers nothing and installs no handler.
 */
#include "Files/Physics/Physics_Services.h"

void InitPhysicsFunctions() {}
void Physics_InstallAssertHook() {}

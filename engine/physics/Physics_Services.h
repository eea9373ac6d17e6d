// Physics entry points called by start-up and shut-down.
#pragma once

// Routes the physics library's assertions that the engine catches to the run-time error report.
void Physics_InstallAssertHook();
// Frees every fixture template and joint handle (program end); ids keep counting.
void Physics_Shutdown();

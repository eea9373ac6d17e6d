// The read-only built-in variables that describe the operating system: os_type, os_device, os_version,
// os_browser, browser_width and browser_height.
#pragma once
#include <cstdint>

// Registers the six variables, in that order, without setters (the last step of the built-in variable
// registration).
void InitOSVariables();
// major × 65536 + minor of the running system's version ("6.1.0" gives 393217); -1 when it cannot be read.
int32_t OS_VersionFromRelease(const char* release);

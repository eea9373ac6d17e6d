// Debugger entry points of the debug window, which comes later.
#include "Files/Debug/Debug_Services.h"

void DebugForm_OnConsoleOutput(const char*) {}
void DebugForm_PreTranslateMessage() {}

// Run-time error reports until the error dialog exists: the message goes to the developer's console.
#include "Files/Code/Code_ErrorReport.h"

#include "Files/Base/Console.h"

void Error_ShowRuntime(const char* message, bool fatal) {
  LogConsole->Output("%s%s\n", fatal ? "FATAL ERROR: " : "", message ? message : "");
}

void Error_SetShaderContext(const char*, bool) {}

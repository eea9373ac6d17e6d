// Placeholders for entry points of modules not yet present; each answers "none".
#include "engine/core/Support/Support_Links.h"

#include "engine/core/Support/Variable_WorkingDirectory.h"

const char* Variable_GetWorkingDirectory() { return Variable_CurrentWorkingDirectory(); }

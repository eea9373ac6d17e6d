// Placeholders for entry points of modules not yet present; each answers "none".
#include "Files/Support/Support_Links.h"

#include "Files/Variable/Variable_WorkingDirectory.h"

const char* Variable_GetWorkingDirectory() { return Variable_CurrentWorkingDirectory(); }

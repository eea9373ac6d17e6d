// Placeholders for entry points of modules not yet present; each answers "none".
#include "Files/Support/Support_Links.h"

const char* Variable_GetWorkingDirectory() { return nullptr; }

void File_AddFoundName(FoundNameList*, const char*) {}

// Family registration entries; each family fills its own when it is built.
#include "Files/Function/Library_Services.h"

#include "Files/Support/Platform_BuiltIns.h"

void Score_Load() {}
void Score_Init() {}
void Score_Save() {}
void InitWindowsStoreFunctions() { InitWin8Functions(); }

// Family registration entries; each family fills its own when it is built.
#include "engine/builtins/Function/Library_Services.h"

#include "engine/builtins/Support/Platform_BuiltIns.h"

void InitWindowsStoreFunctions() { InitWin8Functions(); }

// Family registration entries; each family fills its own when it is built.
#include "engine/builtins/Function/Library_Services.h"

#include "engine/builtins/Function/Function_Platform.h"

void InitWindowsStoreFunctions() { InitWin8Functions(); }

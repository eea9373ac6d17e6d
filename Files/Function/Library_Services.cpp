// Family registration entries; each family fills its own when it is built.
#include "Files/Function/Library_Services.h"

#include "Files/Function/Function_Platform.h"

void InitWindowsStoreFunctions() { InitWin8Functions(); }

// Family registration entries; each family fills its own when it is built.
#include "Files/Function/Library_Services.h"

#include "Files/Function/Function_Zip.h"
#include "Files/Support/Platform_BuiltIns.h"

void Score_Load() {}
void Score_Init() {}
void Score_Save() {}
void InitActionFunctions() {}
// The file family holds only zip_unzip until the file built-ins are written.
void InitFileFunctions() { InitFileFunctions_Zip(); }
void InitInteractionFunctions() {}
void File_CloseAllBinFiles() {}
void InitWindowsStoreFunctions() { InitWin8Functions(); }

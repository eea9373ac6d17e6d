// Family registration entries; each family fills its own when it is built.
#include "Files/Function/Library_Services.h"

void Score_Load() {}
void Score_Init() {}
void Score_Save() {}
void InitActionFunctions() {}
void InitFileFunctions() {}
void InitInteractionFunctions() {}
void InitDSFunctions() {}
void File_CloseAllBinFiles() {}
void InitGameFunctions() {}
void InitResourceFunctions() {}
void InitPushFunctions() {}
void InitWindowsStoreFunctions() {}

// Registration and life-cycle entries of the script library's built-in families.
#pragma once

void Score_Load();
void Score_Init();
void Score_Save();
void InitMathFunctions();
void InitActionFunctions();
void InitFileFunctions();
void InitInteractionFunctions();
void InitMiscFunctions();
void InitDSFunctions();
void File_CloseAllBinFiles();
// The families of the world and the runtime registered from the same sequence.
void InitGameFunctions();
void InitResourceFunctions();
void InitBufferFunctions();
void InitPushFunctions();
void InitWindowsStoreFunctions();
// The families whose engine calls live in the drawing, physics, input and store modules.
void InitPhysicsFunctions();
void InitVertexFunctions();
void InitShaderFunctions();
void InitVertexFormatFunctions();
// Registers the highscore_* built-ins and draw_highscore.
void InitHighScoreFunctions();
// Registers the fifteen iap_* built-ins (the "Tobrin.." family calls it).
void InitIAPFunctions();

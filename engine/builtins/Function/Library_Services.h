// Registration and life-cycle entries of the script library's built-in families.
#pragma once

void InitActionFunctions();
void InitFileFunctions();
void InitInteractionFunctions();
void File_CloseAllBinFiles();
void InitWindowsStoreFunctions();
// The families whose engine calls live in the drawing, physics, input, audio, network and store modules.
void InitPhysicsFunctions();
void InitVertexFunctions();
void InitShaderFunctions();
void InitVertexFormatFunctions();
void InitGamepadFunctions();
// Registers the "Sound.." built-in family.
void InitSoundFunctions();
void InitNetworkingFunctions();
void InitSteamFunctions();
void InitTobrinFunctions();
// Rebinds the 13 swappable vertex built-ins to the checked or the unchecked set.
void VertexBuilder_SetChecked(bool checked);
// Registers the highscore_* built-ins and draw_highscore.
void InitHighScoreFunctions();
// Registers the fifteen iap_* built-ins (the "Tobrin.." family calls it).
void InitIAPFunctions();

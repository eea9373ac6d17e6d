// The extensions' initialisation and finalisation functions, run at game start and game end. True when
// every file passed (there are no extension packages yet).
#pragma once

bool Extension_CallInitFunctions();
bool Extension_CallFinalFunctions();

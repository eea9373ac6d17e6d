// The extensions' initialisation and finalisation functions, run at game start and game end, for each
// package and each of its files in order. True when every file passed; a missing function or a failing
// script is a fatal error.
#pragma once

bool Extension_CallInitFunctions();
bool Extension_CallFinalFunctions();

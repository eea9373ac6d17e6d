// Loads arbitrary bytes as a game data file through both passes; a damaged file must be refused without
// a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>

#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/app/Kestrun.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Dialogs_SetHeadless(true);
  Runner_InstallHooks();
  Loader_SetExitOnFailure(false);
  Variable_BuiltIn_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Code_Function_Clear();
  Runner_SetGameData(data, size);
  LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
  if (Loader_LastError().empty()) LoadGameData();
  Loader_FreeResources();
  Error_FreeState();
  return 0;
}

// The game both script benchmarks run in: its only resource is the recursive script fib, compiled from
// text, loaded once through the data-file writer and the loader with the loader's log kept off stdout.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "Host/Dialogs/Dialogs.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"
#include "engine/app/Kestrun.h"

inline bool BenchScripts_Load() {
  static bool loaded = false;
  if (loaded) return true;
  Runner_InstallHooks();  // what start-up installs for the lower layers
  Dialogs_SetHeadless(true);
  Loader_SetExitOnFailure(false);
  Variable_BuiltIn_Init();
  GameDescription g;
  g.scripts.push_back(ScriptDesc{"fib", {"if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);", -1}});
  std::vector<uint8_t> file;
  std::string error;
  if (!DataFile_Write(g, &file, &error)) return false;
  std::fflush(stdout);
  int saved = dup(1), devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);  // the loader logs every step
  Runner_SetGameData(file.data(), file.size());
  LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
  loaded = Loader_LastError().empty() && LoadGameData() && Runner_PrepareResources();
  Variable_CreateGlobals();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(devNull);
  return loaded;
}

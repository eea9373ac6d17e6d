/*
 * Keeps one process-wide record of whether Steam runs and which service table the built-ins may
 * use. Steam_Init writes the app id file, loads the library, checks its entry points, unloads it
 * again and marks the start as failed, so the record turns to running only through Steam_Start
 * with a table. From then on Steam_Tick and Steam_Shutdown work through that table, and
 * Steam_Services answers null at other times. Steam_Shutdown calls the table's own shutdown first,
 * and only then drops the table and unloads the library.
 */
#include "engine/net/SteamApi/Steam.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Files/Support_File.h"
#include "Host/Steam/SteamLibrary.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct SteamState {
  bool initialised = false;
  bool failed = false;
  bool bindingFailed = false;
  HostSteamLibrary* library = nullptr;
  const SteamServices* services = nullptr;
  std::string appIdFolder;  // empty: the program's folder
};

SteamState& steam() {
  static SteamState s;
  return s;
}

void steamLog(const char* format, const char* text = "", int number = 0) {
  if (LogConsole) LogConsole->Output(format, text, number);
}

// The folder set in the state wins over the program's own. The path part is a block this function
// must free, so it is copied into the string first.
std::string programFolder() {
  if (!steam().appIdFolder.empty()) return steam().appIdFolder;
  const char* program = GetProgramPath();
  char* folder = File_GetPathPart(program ? program : "");
  std::string out = folder ? folder : "";
  MEM_FREE(folder);
  return out;
}

void writeAppIdFile(uint32_t appId) {
  std::string path = programFolder() + "/steam_appid.txt";
  if (path.size() > 1023) path.resize(1023);
  steamLog("steamfile:%s\n", path.c_str());
  std::string text = std::to_string(static_cast<int>(appId));
  if (!File_ReplaceWhole(path.c_str(), text.data(), text.size())) steamLog("Failed to open %s\n", path.c_str());
}

// Loads and binds the library; the reason of a failure, or null when every entry point was found.
const char* loadAndBind() {
  SteamState& s = steam();
  char error[256] = {};
  s.library = HostSteam_Load(kSteamLibraryName, error, sizeof error);
  if (!s.library) {
    if (LogConsole) LogConsole->Output("ERROR: Failed to load %s error %d\n", kSteamLibraryName, errno);
    return "Error loading libsteam_api.so";
  }
  s.bindingFailed = false;
  // The loop goes on after a missing name, so one run logs every entry point the library lacks.
  for (const char* name : kSteamEntryPoints) {
    if (HostSteam_Find(s.library, name)) continue;
    steamLog("ERROR: Failed to find function %s error %d\n", name, 0);
    s.bindingFailed = true;
  }
  if (s.bindingFailed) return "Failed to find steam api functions";
  // This program carries no binding of the library's interfaces, so a library that has every entry
  // point still cannot serve the built-ins: it is not started.
  return "the library's interfaces are not supported by this program";
}

}  // namespace

void Steam_Init() {
  SteamState& s = steam();
  if (s.initialised || s.failed) {
    steamLog("Steam already initialised\n");
    return;
  }
  uint32_t appId = Loader_SteamAppId();
  // This return comes before the failed flag is set, so a later call asks for the app id again.
  if (appId == 0) return;
  writeAppIdFile(appId);
  steamLog("Steam_Init\n");
  const char* reason = loadAndBind();
  // Set before the outcome is logged, so a second Steam_Init stops at the check above until
  // Steam_Reset clears it.
  s.failed = true;
  if (reason && LogConsole) LogConsole->Output("SteamInit failed: %s\n", reason);
  HostSteam_Unload(s.library);
  s.library = nullptr;
}

bool Steam_IsInitialised() { return steam().initialised; }
const SteamServices* Steam_Services() { return steam().initialised ? steam().services : nullptr; }

void Steam_Start(const SteamServices* services) {
  steam().services = services;
  steam().initialised = services != nullptr;
}

void Steam_Reset() {
  // The folder is saved around the reset because assigning a fresh state would empty it.
  std::string folder = steam().appIdFolder;
  HostSteam_Unload(steam().library);
  steam() = SteamState{};
  steam().appIdFolder = folder;
}

void Steam_Tick() {
  const SteamServices* s = Steam_Services();
  if (s && s->tick) s->tick();
}

void Steam_Shutdown() {
  SteamState& st = steam();
  if (!st.initialised) return;
  steamLog("Steam_Shutdown\n");
  if (st.services && st.services->shutdown) st.services->shutdown();
  st.initialised = false;
  st.services = nullptr;
  HostSteam_Unload(st.library);
  st.library = nullptr;
}

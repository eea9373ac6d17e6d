// The Steam layer: started while the built-ins are registered when the game data names a Steam app id,
// pumped once per frame and stopped at program end. The client library is looked for by name; where it
// is absent (or lacks an entry point, or will not start) Steam stays off for the run and every steam_*
// built-in answers its default. While Steam runs, the built-ins reach it through one table of services.
#pragma once
#include <cstdint>

// The client library's file name and the entry points the layer binds.
inline constexpr const char* kSteamLibraryName = "libsteam_api.so";
inline constexpr const char* kSteamEntryPoints[] = {
    "SteamAPI_Init",           "SteamAPI_RunCallbacks",         "SteamAPI_Shutdown", "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback", "SteamAPI_RegisterCallResult", "SteamAPI_UnregisterCallResult",
    "SteamClient",             "SteamFriends",                  "SteamRemoteStorage", "SteamScreenshots",
    "SteamUser",               "SteamUserStats",                "SteamUtils"};

// What a running Steam offers the built-ins. Results are reals: 1 or 0 for truth, counts and values
// otherwise; texts are borrowed except fileRead's, a new tracked block (null for none).
struct SteamServices {
  double (*activateOverlay)(int32_t dialog);
  double (*isOverlayEnabled)();
  double (*isOverlayActivated)();
  const char* (*getPersonaName)();
  double (*isCloudEnabledForApp)();
  double (*isCloudEnabledForAccount)();
  double (*filePersisted)(const char* name);
  double (*getQuotaTotal)();
  double (*getQuotaFree)();
  double (*fileWrite)(const char* name, const char* bytes, int32_t size);
  double (*fileWriteFile)(const char* name, const char* localFile);
  char* (*fileRead)(const char* name);
  double (*fileDelete)(const char* name);
  double (*fileExists)(const char* name);
  double (*fileSize)(const char* name);
  double (*fileShare)(const char* name);
  double (*publishWorkshopFile)(const char* file, const char* preview, const char* title, const char* description);
  double (*isScreenshotRequested)();
  double (*sendScreenshot)(const char* file, int32_t width, int32_t height);
  double (*isUserLoggedOn)();
  double (*getUserSteamID)();
  double (*setAchievement)(const char* name);
  double (*getAchievement)(const char* name);
  double (*clearAchievement)(const char* name);
  double (*setStatInt)(const char* name, int32_t value);
  double (*setStatFloat)(const char* name, double value);
  double (*setStatAvgRate)(const char* name, double count, double sessionLength);
  double (*getStatInt)(const char* name);
  double (*getStatFloat)(const char* name);
  double (*getStatAvgRate)(const char* name);
  double (*resetAllStats)();
  double (*resetAllStatsAchievements)();
  double (*statsReady)();
  double (*createLeaderboard)(const char* name, int32_t sortMethod, int32_t displayType);
  double (*uploadScore)(const char* name, int32_t score);
  double (*downloadScoresAroundUser)(const char* name, int32_t start, int32_t end);
  double (*downloadScores)(const char* name, int32_t start, int32_t end);
  double (*downloadFriendsScores)(const char* name);
  void (*tick)();
  void (*shutdown)();
};

// The start (InitSteamFunctions): nothing for app id 0; otherwise writes "steam_appid.txt" beside the
// program, then loads and binds the library and starts it with the services it gives.
void Steam_Init();
bool Steam_IsInitialised();
// The services of the running Steam; null while Steam is off.
const SteamServices* Steam_Services();
// A Steam that started: its services are used until Steam_Shutdown (the library's binding, or a fake
// in tests). Null turns Steam off without the shut-down lines.
void Steam_Start(const SteamServices* services);
// Starts a Steam client (the loaded library's, or a fake in tests): when its start succeeds, the
// statistics, remote storage, screenshot and overlay modules start in that order and the built-ins reach
// the client until Steam_Shutdown. False (Steam stays off) when the client will not start.
class HostSteamBackend;
bool Steam_StartClient(HostSteamBackend* client);
// Forgets a start that failed or ran, so Steam_Init may run again (tests).
void Steam_Reset();

// The steam_* built-ins: each checks its arguments, answers its default while Steam is off, and
// otherwise calls one Steam service with its numbers truncated or rounded as listed.
#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/net/SteamApi/Steam.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The expected kinds, one letter per argument: 'r' real, 's' string.
bool Steam_CheckArguments(int32_t argc, const SValue* args, const char* kinds) {
  // The expected count is the length of the letter string: "srr" asks for three arguments, and an
  // empty string asks for none.
  int32_t expected = 0;
  while (kinds[expected]) ++expected;
  // Checked before the loop, so kinds[i] and args[i] both exist for each index used below.
  if (argc != expected) {
    Error_ShowRuntime("Illegal argument count", false);
    return false;
  }
  for (int32_t i = 0; i < argc; ++i) {
    // Any letter other than 's' is taken as a real.
    uint32_t want = kinds[i] == 's' ? KIND_STRING : KIND_REAL;
    // Stops at the first wrong argument, so a call reports at most one error.
    if (Value_Kind(&args[i]) != want) {
      Error_ShowRuntime("Illegal argument type", false);
      return false;
    }
  }
  return true;
}

// Reads the text field directly, so it is valid only after the kinds were checked. A null text
// becomes an empty string.
const char* text(const SValue* args, int i) { return args[i].value.text ? args[i].value.text : ""; }
// Cuts the fraction off: 2.7 becomes 2, where rounded below gives 3.
int32_t truncated(const SValue* args, int i) { return Convert_RealToInt32(args[i].value.real); }
int32_t rounded(const SValue* args, int i) { return Convert_RoundToInt32(args[i].value.real); }
double real(const SValue* args, int i) { return args[i].value.real; }

// The services when the arguments are right and Steam runs; null otherwise (the default stays).
const SteamServices* ready(int32_t argc, const SValue* args, const char* kinds) {
  // The arguments are checked before Steam is asked for, so a wrong call is reported even while
  // Steam is off.
  if (!Steam_CheckArguments(argc, args, kinds)) return nullptr;
  return Steam_Services();
}

// Defines a built-in that returns -1 unless ready() hands over the services. The call text is
// pasted into the if, so it can use s, args and argc, and it is evaluated only after the arguments
// passed the check.
#define STEAM_REAL(fnName, kinds, call)                                                  \
  BUILTIN(fnName) {      \
    Value_SetReal(&result, -1);                                                          \
    if (const SteamServices* s = ready(argc, args, kinds)) Value_SetReal(&result, call); \
  }

// The kinds string has to fit both the arguments the call reads and the count in the table: "srr"
// goes with indices 0 to 2 and a count of 3. This built-in truncates its number, whereas the other
// whole numbers in this list are rounded.
STEAM_REAL(F_SteamActivateOverlay, "r", s->activateOverlay(truncated(args, 0)))
STEAM_REAL(F_SteamIsOverlayEnabled, "", s->isOverlayEnabled())
STEAM_REAL(F_SteamIsOverlayActivated, "", s->isOverlayActivated())
STEAM_REAL(F_SteamIsCloudEnabledForApp, "", s->isCloudEnabledForApp())
STEAM_REAL(F_SteamIsCloudEnabledForAccount, "", s->isCloudEnabledForAccount())
STEAM_REAL(F_SteamFilePersisted, "s", s->filePersisted(text(args, 0)))
STEAM_REAL(F_SteamGetQuotaTotal, "", s->getQuotaTotal())
STEAM_REAL(F_SteamGetQuotaFree, "", s->getQuotaFree())
STEAM_REAL(F_SteamFileWriteFile, "ss", s->fileWriteFile(text(args, 0), text(args, 1)))
STEAM_REAL(F_SteamFileDelete, "s", s->fileDelete(text(args, 0)))
STEAM_REAL(F_SteamFileExists, "s", s->fileExists(text(args, 0)))
STEAM_REAL(F_SteamFileSize, "s", s->fileSize(text(args, 0)))
STEAM_REAL(F_SteamFileShare, "s", s->fileShare(text(args, 0)))
STEAM_REAL(F_SteamPublishWorkshopFile, "ssss",
           s->publishWorkshopFile(text(args, 0), text(args, 1), text(args, 2), text(args, 3)))
STEAM_REAL(F_SteamIsScreenshotRequested, "", s->isScreenshotRequested())
STEAM_REAL(F_SteamSendScreenshot, "srr", s->sendScreenshot(text(args, 0), rounded(args, 1), rounded(args, 2)))
STEAM_REAL(F_SteamIsUserLoggedOn, "", s->isUserLoggedOn())
STEAM_REAL(F_SteamGetUserSteamID, "", s->getUserSteamID())
STEAM_REAL(F_SteamSetAchievement, "s", s->setAchievement(text(args, 0)))
STEAM_REAL(F_SteamGetAchievement, "s", s->getAchievement(text(args, 0)))
STEAM_REAL(F_SteamClearAchievement, "s", s->clearAchievement(text(args, 0)))
STEAM_REAL(F_SteamSetStatInt, "sr", s->setStatInt(text(args, 0), rounded(args, 1)))
STEAM_REAL(F_SteamSetStatFloat, "sr", s->setStatFloat(text(args, 0), real(args, 1)))
STEAM_REAL(F_SteamSetStatAvgRate, "srr", s->setStatAvgRate(text(args, 0), real(args, 1), real(args, 2)))
STEAM_REAL(F_SteamGetStatInt, "s", s->getStatInt(text(args, 0)))
STEAM_REAL(F_SteamGetStatFloat, "s", s->getStatFloat(text(args, 0)))
STEAM_REAL(F_SteamGetStatAvgRate, "s", s->getStatAvgRate(text(args, 0)))
STEAM_REAL(F_SteamResetAllStats, "", s->resetAllStats())
STEAM_REAL(F_SteamResetAllStatsAchievements, "", s->resetAllStatsAchievements())
STEAM_REAL(F_SteamStatsReady, "", s->statsReady())
STEAM_REAL(F_SteamCreateLeaderboard, "srr", s->createLeaderboard(text(args, 0), rounded(args, 1), rounded(args, 2)))
STEAM_REAL(F_SteamUploadScore, "sr", s->uploadScore(text(args, 0), rounded(args, 1)))
STEAM_REAL(F_SteamDownloadScoresAroundUser, "srr",
           s->downloadScoresAroundUser(text(args, 0), rounded(args, 1), rounded(args, 2)))
STEAM_REAL(F_SteamDownloadScores, "srr", s->downloadScores(text(args, 0), rounded(args, 1), rounded(args, 2)))
STEAM_REAL(F_SteamDownloadFriendsScores, "s", s->downloadFriendsScores(text(args, 0)))

#undef STEAM_REAL

BUILTIN(F_SteamInitialised) {
  // Does not go through ready(), so it answers 0 while Steam is off instead of a default of -1.
  Value_SetReal(&result, Steam_IsInitialised() ? 1 : 0);
}

BUILTIN(F_SteamGetPersonaName) {
  const SteamServices* s = ready(argc, args, "");
  // Steam being off, a refused call and a null name all lead to the same empty string, so the
  // caller cannot tell them apart.
  const char* name = s ? s->getPersonaName() : nullptr;
  Value_SetString(&result, name ? name : "");
}

BUILTIN(F_SteamFileRead) {
  const SteamServices* s = ready(argc, args, "s");
  // The buffer handed back by the read belongs to this function, which has to release it.
  char* data = s ? s->fileRead(text(args, 0)) : nullptr;
  Value_SetString(&result, data ? data : "");
  // Released only after the result was set from it; freeing earlier would pass a dead pointer to
  // Value_SetString.
  MEM_FREE(data);
}

BUILTIN(F_SteamFileWrite) {
  // Set before the check, so a refused call or Steam being off returns -1.
  Value_SetReal(&result, -1);
  const SteamServices* s = ready(argc, args, "ssr");
  if (!s) return;
  // The write never reads past the text: a size beyond it is cut to the text's length.
  const char* data = text(args, 1);
  // The size asked for is only an upper limit. With the text "hello", a size of 3 writes 3 bytes
  // and a size of 10 writes 5.
  int32_t size = rounded(args, 2);
  int32_t length = 0;
  while (data[length] && length < size) ++length;
  // A negative size writes 0 bytes; the file name and the text are still passed on and the
  // service's answer is returned.
  Value_SetReal(&result, s->fileWrite(text(args, 0), data, size < 0 ? 0 : length));
}

// The count in each row has to agree with the kinds its function checks, as F_SteamFileWrite does
// with "ssr" and 3. When one changes, change the other too.
constexpr SBuiltInEntry kSteamFunctions[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0},
    {"steam_file_persisted", F_SteamFilePersisted, 1},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0},
    {"steam_file_write", F_SteamFileWrite, 3},
    {"steam_file_write_file", F_SteamFileWriteFile, 2},
    {"steam_file_read", F_SteamFileRead, 1},
    {"steam_file_delete", F_SteamFileDelete, 1},
    {"steam_file_exists", F_SteamFileExists, 1},
    {"steam_file_size", F_SteamFileSize, 1},
    {"steam_file_share", F_SteamFileShare, 1},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamID, 0},
    {"steam_set_achievement", F_SteamSetAchievement, 1},
    {"steam_get_achievement", F_SteamGetAchievement, 1},
    {"steam_clear_achievement", F_SteamClearAchievement, 1},
    {"steam_set_stat_int", F_SteamSetStatInt, 2},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3},
    {"steam_get_stat_int", F_SteamGetStatInt, 1},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1},
    {"steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0},
    {"steam_stats_ready", F_SteamStatsReady, 0},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3},
    {"steam_upload_score", F_SteamUploadScore, 2},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3},
    {"steam_download_scores", F_SteamDownloadScores, 3},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1},
};

}  // namespace

void InitSteamFunctions() {
  // Its outcome is not looked at here: the built-ins are registered either way, and each one that
  // needs the services asks for them again when it is called.
  Steam_Init();
  Code_Function_RegisterTable(kSteamFunctions);
}

// The platform service layer: one operation behind each platform-service built-in (achievements and
// leaderboards, advertising, social networks, cloud saves, device and system queries). On this desktop
// platform almost every operation does nothing or gives a fixed answer; the system queries (version,
// language, region, network state, the machine identity of MachineId.h) ask the running system on every
// call. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/System/MachineId.h"

struct SValue;

// Wide-character printf into a caller buffer of size characters; the count written, or -1 when it did
// not fit (the buffer then holds a terminated prefix) or the buffer is missing.
int Platform_FormatWide(wchar_t* out, size_t size, const wchar_t* format, ...);

// Opens a web address in the user's browser after leaving full screen. Only "http://" and "https://"
// addresses (either letter case) with a host and no control characters open; anything else (a local
// path, a program, another scheme) is refused with a log line. Always 0.
int32_t Platform_OpenURL(const char* url);
// Whether the text is an address Platform_OpenURL opens.
bool Platform_IsWebAddress(const char* url);
// How Platform_OpenURL hands an address over: File_ShellOpen's signature (file, parameters, folder).
// Null puts File_ShellOpen back; the previous opener is returned.
using PlatformShellOpen = bool (*)(const char* file, const char* parameters, const char* folder);
PlatformShellOpen Platform_SetShellOpen(PlatformShellOpen opener);

// Fixed answers of the store, rating and orientation queries.
int32_t Platform_GetOrientation();
int32_t Platform_LeaveRating(const char* text1, const char* text2, const char* text3, const char* text4);
void Platform_SetOrientations(bool landscape, bool landscapeFlipped, bool portrait, bool portraitFlipped);
void Platform_LockOrientation(bool lock);
void Platform_PowerSaveEnable(bool enable);

// Achievements and leaderboards: nothing is sent and nothing is shown.
void Platform_AchievementInit();
// False once Platform_AchievementInit ran, so the achievement cache is never replayed.
bool Platform_AchievementsAvailable();
void Platform_AchievementLogin();
void Platform_AchievementLogout();
int32_t Platform_AchievementLoginStatus();
bool Platform_SubmitScore(int32_t kind, const char* id, int32_t value);
bool Platform_SubmitAchievement(int32_t kind, const char* id, float value);
void Platform_AchievementPost(const char* name, float* value);
void Platform_AchievementPostScore(const char* name, int32_t* score);
void Platform_AchievementIncrement(const char* name, float* value);
void Platform_AchievementMapAchievement(const SValue* args);  // 2 arguments
void Platform_AchievementMapLeaderboard(const char* name, const char* id, int32_t kind);
void Platform_AchievementShow(int32_t argc, const SValue* args);
void Platform_AchievementShowAchievements();
void Platform_AchievementShowLeaderboards();
void Platform_AchievementShowChallengeNotifications(const SValue* args);  // 3 arguments
void Platform_AchievementLoadFriends();
void Platform_AchievementLoadLeaderboard(const SValue* args);  // 4 arguments
void Platform_AchievementLoadProgress();
void Platform_AchievementGetChallenges();
void Platform_AchievementSendChallenge(int32_t argc, const SValue* args);
void Platform_AchievementReset();
void Platform_AchievementGetPic(const SValue* argument);
void Platform_AchievementEvent(const char* text);
void Platform_AchievementGetInfo(const SValue* argument);
// The name of the achievement cache file: "player".
const char* Platform_GetPlayerId();

// The per-frame tick, program end and the start of the platform constants: nothing.
void Platform_Tick();
void Platform_Shutdown();
void Platform_AddConstants();

// Advertising and offer walls: nothing, or 0 (false).
void Platform_PocketchangeDisplayShop();
void Platform_PocketchangeDisplayReward();
void Platform_AdsSetup(const SValue* argument);
void Platform_AdsSetRewardCallback(double script);
void Platform_AdsEngagementLaunch();
void Platform_AdsMove(int32_t x, int32_t y, int32_t slot);
void Platform_AdsEvent(const SValue* argument);
void Platform_AdsEventPreload(const SValue* argument);
int32_t Platform_AdsEngagementActive();
int32_t Platform_AdsEngagementAvailable();
int32_t Platform_AdsEnable(int32_t x, int32_t y, int32_t kind);
int32_t Platform_AdsInterstitialAvailable();
int32_t Platform_AdsInterstitialDisplay();
int32_t Platform_AdsDisable(int32_t slot);
int32_t Platform_AdsGetDisplayWidth(int32_t slot);
int32_t Platform_AdsGetDisplayHeight(int32_t slot);
int32_t Platform_PlayhavenAddNotificationBadge(const SValue* args);  // 5 arguments
void Platform_PlayhavenPositionNotificationBadge(const SValue* args);  // 4 arguments
void Platform_PlayhavenUpdateNotificationBadge();
void Platform_PlayhavenHideNotificationBadge();

// Social networks: nothing is sent.
void Platform_OpenfeintStart();
void Platform_OpenfeintSendChallenge(const SValue* args);  // 3 arguments
void Platform_OpenfeintSendInvite(const SValue* argument);
void Platform_OpenfeintSendSocial(const SValue* args);  // 3 arguments
void Platform_OpenfeintSetURL(const SValue* argument);
void Platform_OpenfeintSendResult(int32_t result, const char* text);
// A new empty text in tracked memory; the caller frees it.
char* Platform_OpenfeintAcceptChallenge();
int32_t Platform_FacebookInit();
int32_t Platform_FacebookLogin(double permissions);
int32_t Platform_FacebookGraphRequest(const SValue* args);  // 4 arguments
int32_t Platform_FacebookDialog(const SValue* args);        // 3 arguments
int32_t Platform_FacebookPostMessage(const SValue* args);   // 7 arguments
int32_t Platform_FacebookSendInvite(const SValue* args);    // 5 arguments
int32_t Platform_FacebookLogout();
// The empty text (not to be freed).
const char* Platform_FacebookUserId();
const char* Platform_FacebookAccessToken();
// "IDLE".
const char* Platform_FacebookStatus();

// Analytics, cloud saves and haptics: nothing; a cloud callback is never called.
struct SAnalyticsPair {
  const char* key;
  double value;
};
void Platform_AnalyticsEvent(const char* name);
void Platform_AnalyticsEventExt(const char* name, int32_t pairCount, const SAnalyticsPair* pairs);
// The result callback a cloud service attaches to its asynchronous request (the request pump's form).
struct HTTP_REQ_CONTEXT;
using PlatformCloudCallback = int32_t (*)(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad);
void Platform_CloudSave(const char* data, const char* description, PlatformCloudCallback callback);
void Platform_CloudSynchronise(PlatformCloudCallback callback);
void Platform_ImmersionPlayEffect(int32_t effect);
void Platform_ImmersionStop();

// Device and system queries.
// major x 65536 + minor of the running kernel's release; -1 when it cannot be read.
int32_t Platform_GetOSVersion();
// The version number of a release text such as "6.1.0-18-amd64"; -1 when it starts with no number.
int32_t Platform_VersionFromRelease(const char* release);
int32_t Platform_GetDevice();
int32_t Platform_GetCPUDetails();
int32_t Platform_GetOSInfo();
int32_t Platform_GetDpiX();
int32_t Platform_GetDpiY();
// Whether a network interface other than loopback is up, running and has an address.
bool Platform_IsNetworkConnected();
// The code of the user's language: the first language-table entry whose id is the primary language of
// the user's locale (LC_ALL, else LC_MESSAGES, else LANG); "--" when none matches (also for the C
// locale). Not to be freed.
const char* Platform_GetLanguage();
// The code of the first language-table entry with that primary language id; "--" when none matches.
const char* Platform_LanguageCodeForId(int32_t id);
// The primary language id of a locale's language code ("en", "pt", "hsb"); -1 when unknown.
int32_t Platform_LanguageIdForCode(const char* code);
// The user's country (the locale's territory, "US" in "en_US.UTF-8") as a new tracked text; the empty
// text when the locale names none. The caller frees it.
char* Platform_GetRegion();
// The language and the territory of a locale name; the territory is empty when there is none.
const char* Platform_LanguageOfLocale(const char* locale);
char* Platform_RegionOfLocale(const char* locale);

// What the graphics layer keeps for the main window: its handle, the device, and the back buffer's
// size. The graphics layer sets them when the window and the device are made or reset; until then the
// handle and the device are null and the size is the header's window size.
void Platform_SetMainWindow(void* window, void* device);
void Platform_SetClientSize(int32_t width, int32_t height);
void* Platform_GetWindowHandle();
void* Platform_GetDevice3D();
int32_t Platform_GetClientWidth();
int32_t Platform_GetClientHeight();

// The push-notification events of the frame: none on this platform.
void Push_ProcessEvents();

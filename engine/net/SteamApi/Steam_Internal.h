// What the Steam layer's files share: the client in use, the binding of call handles to the holders
// that wait for their results, and the statistics and leaderboard services.
#pragma once
#include <cstdint>
#include <string>

#include "Host/Steam/SteamBackend.h"

// The client while Steam runs; null otherwise.
HostSteamBackend* Steam_Client();

// A holder waiting for the result of one call.
enum class SteamHolderKind { FileShare, WorkshopShare, Publish, LeaderboardFind, LeaderboardUpload, LeaderboardDownload };
struct SteamCallHolder {
  explicit SteamCallHolder(SteamHolderKind holderKind, const char* boardName = "", bool findOrCreate = false,
                           int32_t sortMethod = 0, int32_t displayType = 0)
      : kind(holderKind), board(boardName), create(findOrCreate), sort(sortMethod), display(displayType) {}
  SteamHolderKind kind;
  std::string board;     // find: the board name
  bool create = false;   // find: a find-or-create
  int32_t sort = 0;
  int32_t display = 0;
  int32_t requestId = 0;  // download
  int32_t score = 0;      // upload
};
// Binds a holder to a call handle (a handle of 0, a call that was not made, binds nothing).
void Steam_BindCall(uint64_t call, const SteamCallHolder& holder);
// Forgets every binding of that kind (a holder unregistered at stop).
void Steam_UnbindKind(SteamHolderKind kind);
void Steam_UnbindAll();

// Statistics, achievements and leaderboards (Steam_Stats.cpp).
void SteamUserStats_Init();
void SteamUserStats_Shutdown();
void SteamUserStats_Store();
void SteamUserStats_OnReceived(uint64_t gameId, int32_t result);
void SteamUserStats_OnStored(uint64_t gameId, int32_t result);
void SteamUserStats_OnAchievementStored(uint64_t gameId);
void SteamLeaderboard_OnFindResult(const HostSteamCallResult& record, const SteamCallHolder& holder);
void SteamLeaderboard_OnUploaded(const HostSteamCallResult& record, const SteamCallHolder& holder);
void SteamLeaderboard_OnDownloaded(const HostSteamCallResult& record, int32_t requestId);

double Steam_SetAchievement(const char* name);
double Steam_GetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_SetStatInt(const char* name, int32_t value);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatAvgRate(const char* name, double count, double sessionLength);
double Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatAvgRate(const char* name);
double Steam_ResetAllStats();
double Steam_ResetAllStatsAchievements();
double Steam_StatsReady();
double Steam_CreateLeaderboard(const char* name, int32_t sort, int32_t display);
double Steam_UploadScore(const char* name, int32_t score);
double Steam_DownloadScores(const char* name, int32_t start, int32_t end);
double Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end);
double Steam_DownloadFriendsScores(const char* name);

// A user name written into the scores text: a backslash before every '"' and '\'.
std::string SteamLeaderboard_EscapeName(const char* name);

#pragma once
// What the Steam layer asks of the platform's Steam client: the interface calls it makes and the
// callbacks and call results it receives. Every call of the base class answers as a client that is not
// there (false, 0, no text, no call handle), so a backend overrides only what it serves. Call handles
// are never 0; callbacks and call results arrive only inside RunCallbacks.
#include <cstdint>

// One downloaded leaderboard entry, as the client delivers it.
struct HostSteamLeaderboardEntry {
  uint64_t user;
  int32_t globalRank;
  int32_t score;
  int32_t detailCount;
  uint64_t content;
};

// The call-result records, by the callback number of each (fields the layer reads only).
enum HostSteamCallResultKind : int32_t {
  HOST_STEAM_FILE_SHARE_RESULT = 1307,
  HOST_STEAM_PUBLISH_FILE_RESULT = 1309,
  HOST_STEAM_LEADERBOARD_FIND_RESULT = 1104,
  HOST_STEAM_LEADERBOARD_SCORES_DOWNLOADED = 1105,
  HOST_STEAM_LEADERBOARD_SCORE_UPLOADED = 1106,
};
struct HostSteamCallResult {
  uint64_t call = 0;        // the handle the call returned
  int32_t kind = 0;         // HostSteamCallResultKind
  bool ioFailure = false;
  int32_t result = 0;       // share and publish: the result code (1 success)
  uint64_t board = 0;       // find, download, upload: the board handle
  bool found = false;       // find
  uint64_t entries = 0;     // download: the entries handle
  int32_t entryCount = 0;   // download
  bool success = false;     // upload
  int32_t score = 0;        // upload
};

// Where RunCallbacks delivers.
class HostSteamSink {
 public:
  virtual ~HostSteamSink() = default;
  virtual void OnWarning(int32_t severity, const char* text) = 0;
  virtual void OnOverlayActivated(bool active) = 0;
  virtual void OnScreenshotRequested() = 0;
  virtual void OnUserStatsReceived(uint64_t gameId, int32_t result) = 0;
  virtual void OnUserStatsStored(uint64_t gameId, int32_t result) = 0;
  virtual void OnUserAchievementStored(uint64_t gameId) = 0;
  virtual void OnCallResult(const HostSteamCallResult& result) = 0;
};

class HostSteamBackend {
 public:
  virtual ~HostSteamBackend() = default;
  virtual bool Init() { return false; }
  virtual void RunCallbacks(HostSteamSink&) {}
  virtual void Shutdown() {}

  // Which interfaces the client gives (the friends and utilities interfaces may be missing).
  virtual bool HasFriends() { return false; }
  virtual bool HasUtils() { return false; }
  virtual bool HasUserStats() { return false; }

  // Friends, utilities and the user.
  virtual const char* GetPersonaName() { return nullptr; }
  virtual void ActivateGameOverlay(const char*) {}
  virtual const char* GetFriendPersonaName(uint64_t) { return nullptr; }
  virtual bool IsOverlayEnabled() { return false; }
  virtual uint32_t GetAppID() { return 0; }
  virtual bool BLoggedOn() { return false; }
  virtual uint64_t GetSteamID() { return 0; }

  // Remote storage.
  virtual bool FileWrite(const char*, const void*, int32_t) { return false; }
  virtual int32_t FileRead(const char*, void*, int32_t) { return 0; }
  virtual bool FileForget(const char*) { return false; }
  virtual bool FileDelete(const char*) { return false; }
  virtual uint64_t FileShare(const char*) { return 0; }
  virtual bool SetSyncPlatforms(const char*, int32_t) { return false; }
  virtual bool FileExists(const char*) { return false; }
  virtual bool FilePersisted(const char*) { return false; }
  virtual int32_t GetFileSize(const char*) { return 0; }
  virtual bool GetQuota(uint64_t* total, uint64_t* available) {
    *total = *available = 0;
    return false;
  }
  virtual bool IsCloudEnabledForAccount() { return false; }
  virtual bool IsCloudEnabledForApp() { return false; }
  virtual uint64_t PublishWorkshopFile(const char*, const char*, uint32_t, const char*, const char*, int32_t, int32_t) {
    return 0;
  }

  // Screenshots.
  virtual uint32_t AddScreenshotToLibrary(const char*, int32_t, int32_t) { return 0; }
  virtual void HookScreenshots(bool) {}

  // Statistics, achievements and leaderboards.
  virtual bool RequestCurrentStats() { return false; }
  virtual bool GetStatInt(const char*, int32_t*) { return false; }
  virtual bool GetStatFloat(const char*, float*) { return false; }
  virtual bool SetStatInt(const char*, int32_t) { return false; }
  virtual bool SetStatFloat(const char*, float) { return false; }
  virtual bool UpdateAvgRateStat(const char*, float, double) { return false; }
  virtual bool GetAchievement(const char*, bool*) { return false; }
  virtual bool SetAchievement(const char*) { return false; }
  virtual bool ClearAchievement(const char*) { return false; }
  virtual bool StoreStats() { return false; }
  virtual bool ResetAllStats(bool) { return false; }
  virtual uint64_t FindOrCreateLeaderboard(const char*, int32_t, int32_t) { return 0; }
  virtual uint64_t FindLeaderboard(const char*) { return 0; }
  virtual const char* GetLeaderboardName(uint64_t) { return nullptr; }
  virtual uint64_t DownloadLeaderboardEntries(uint64_t, int32_t, int32_t, int32_t) { return 0; }
  virtual bool GetDownloadedLeaderboardEntry(uint64_t, int32_t, HostSteamLeaderboardEntry*) { return false; }
  virtual uint64_t UploadLeaderboardScore(uint64_t, int32_t, int32_t) { return 0; }
};

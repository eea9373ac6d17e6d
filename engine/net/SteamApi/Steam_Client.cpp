// A running Steam client behind the services of the steam_* built-ins: the start of its modules, the
// per-frame callback pump, the overlay and the user, cloud files, workshop publishing and screenshots.
// Statistics, achievements and leaderboards are in Steam_Stats.cpp.
#include <cstring>
#include <map>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/net/SteamApi/Steam.h"
#include "engine/net/SteamApi/Steam_Internal.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Everything a running client needs between ticks. Steam_StartClient and shutdown replace it
// whole, so a new start inherits no call, flag or text from the run before.
struct ClientState {
  HostSteamBackend* backend = nullptr;
  // Call handle to the holder waiting for its result. An entry lives from Steam_BindCall until its
  // result arrives or its kind is unbound.
  std::map<uint64_t, SteamCallHolder> calls;
  bool overlayHolder = false;
  bool overlayActive = false;
  bool screenshotHolder = false;
  bool screenshotRequested = false;
  // Workshop publishing.
  bool storageHolder = false;
  bool publishing = false;
  bool shareFailed = false;
  int32_t pendingShares = 0;
  std::string file, preview, title, description;
};

ClientState& client() {
  static ClientState s;
  return s;
}

void log(const char* format, const char* text = "") {
  if (LogConsole) LogConsole->Output(format, text);
}

void logNumber(const char* format, int number) {
  if (LogConsole) LogConsole->Output(format, number);
}

// The path of a file in the save area, else in the game's folder; empty when it is in neither.
std::string localFile(const char* name) {
  char path[1024] = {};
  if (LoadSave_SaveFileExists(name) && LoadSave_FindSavePath(path, sizeof path, name)) return path;
  if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(path, sizeof path, name)) return path;
  return "";
}

void onFileShareResult(const HostSteamCallResult& r) {
  if (r.ioFailure)
    log("File share failed : IO Failure\n");
  else if (r.result != 1)
    logNumber("File share failed with error: %d\n", r.result);
  else
    log("File share success\n");
}

// Second stage of a publish, reached once the last share has succeeded. The texts come from
// ClientState because the shares finish in a later tick, when the script's own strings may be
// gone. Without the utils interface the app id is passed as 0.
void publishShared() {
  ClientState& c = client();
  HostSteamBackend* b = c.backend;
  uint64_t call = b->PublishWorkshopFile(c.file.c_str(), c.preview.c_str(), b->HasUtils() ? b->GetAppID() : 0,
                                         c.title.c_str(), c.description.c_str(), 0, 0);
  Steam_BindCall(call, SteamCallHolder(SteamHolderKind::Publish));
}

// Takes the result of one of the one or two shares of a publish. With a preview pendingShares
// starts at 2: the first result lowers it to 1 and returns, the second lowers it to 0 and decides.
// A failure of either is kept in shareFailed, so the order in which the results arrive does not
// matter.
void onWorkshopShare(const HostSteamCallResult& r) {
  ClientState& c = client();
  if (r.result == 1 && !r.ioFailure) {
    log("File share success\n");
  } else if (r.ioFailure) {
    log("File share failed: IO Failure\n");
    c.shareFailed = true;
  } else {
    logNumber("File share failed with error: %d\n", r.result);
    c.shareFailed = true;
  }
  if (--c.pendingShares > 0) return;
  if (c.shareFailed) {
    // Clearing the flag lets a script try to publish again; otherwise publishWorkshopFile would go
    // on answering 0.
    c.publishing = false;
    return;
  }
  publishShared();
}

void onPublishResult(const HostSteamCallResult& r) {
  if (r.result == 1 && !r.ioFailure)
    log("workshop publish success\n");
  else
    logNumber("Error publishing to workshop - error code %d\n", r.result);
  // Cleared on success and on failure alike, because the publish is over in both cases.
  client().publishing = false;
}

// Receives what the client reports while its callbacks are pumped. It holds no data of its own and
// works on client() and the statistics functions, which is why tick can make a new one on the
// stack each time.
class ClientSink final : public HostSteamSink {
 public:
  void OnWarning(int32_t, const char* text) override {
    if (!LogConsole || !text) return;
    size_t length = std::strlen(text);
    // Adds a line end only where the text lacks one, so "abc" and "abc\n" log the same line; an
    // empty text logs a bare line end.
    LogConsole->Output(length > 0 && text[length - 1] == '\n' ? "%s" : "%s\n", text);
  }
  void OnOverlayActivated(bool active) override {
    if (!client().overlayHolder) return;
    client().overlayActive = active;
    log(active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
  }
  void OnScreenshotRequested() override {
    if (client().screenshotHolder) client().screenshotRequested = true;
  }
  void OnUserStatsReceived(uint64_t gameId, int32_t result) override { SteamUserStats_OnReceived(gameId, result); }
  void OnUserStatsStored(uint64_t gameId, int32_t result) override { SteamUserStats_OnStored(gameId, result); }
  void OnUserAchievementStored(uint64_t gameId) override { SteamUserStats_OnAchievementStored(gameId); }
  void OnCallResult(const HostSteamCallResult& r) override {
    auto it = client().calls.find(r.call);
    // A handle without a binding is ignored, for example one whose kind was unbound before its
    // result came.
    if (it == client().calls.end()) return;
    // The holder is copied and its entry erased before the handler runs. Handlers change the same
    // map: a retried find or upload binds a new call, so a reference into the map or a late erase
    // could hit the wrong entry.
    SteamCallHolder holder = it->second;
    client().calls.erase(it);
    switch (holder.kind) {
      case SteamHolderKind::FileShare: return onFileShareResult(r);
      case SteamHolderKind::WorkshopShare: return onWorkshopShare(r);
      case SteamHolderKind::Publish: return onPublishResult(r);
      case SteamHolderKind::LeaderboardFind: return SteamLeaderboard_OnFindResult(r, holder);
      case SteamHolderKind::LeaderboardUpload: return SteamLeaderboard_OnUploaded(r, holder);
      case SteamHolderKind::LeaderboardDownload: return SteamLeaderboard_OnDownloaded(r, holder.requestId);
    }
  }
};

HostSteamBackend* b() { return client().backend; }
double truth(bool x) { return x ? 1.0 : 0.0; }

constexpr const char* kOverlayDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                           "Achievements"};

double activateOverlay(int32_t dialog) {
  // The cast folds both range checks into one: -1 becomes 4294967295, which is above 5 and is
  // refused like 6. The bound must follow the length of kOverlayDialogs.
  if (!b()->HasFriends() || static_cast<uint32_t>(dialog) > 5) return 0;
  b()->ActivateGameOverlay(kOverlayDialogs[dialog]);
  return 1;
}
double isOverlayEnabled() { return truth(b()->HasUtils() && b()->IsOverlayEnabled()); }
double isOverlayActivated() { return truth(client().overlayHolder && client().overlayActive); }
// Does not return null: "Unknown" stands for a missing friends interface, and an empty text for a
// client that gives no name.
const char* getPersonaName() {
  const char* name = b()->HasFriends() ? b()->GetPersonaName() : nullptr;
  return b()->HasFriends() ? (name ? name : "") : "Unknown";
}
double isCloudEnabledForApp() { return truth(b()->IsCloudEnabledForApp()); }
double isCloudEnabledForAccount() { return truth(b()->IsCloudEnabledForAccount()); }
double filePersisted(const char* name) { return truth(b()->FilePersisted(name)); }
// One query yields both numbers, and the flag picks the one to return. If the client fills in
// nothing, the answer is 0.
double quota(bool total) {
  uint64_t all = 0, available = 0;
  b()->GetQuota(&all, &available);
  return static_cast<double>(total ? all : available);
}
double getQuotaTotal() { return quota(true); }
double getQuotaFree() { return quota(false); }

// Returns 1 only when the write itself succeeded; the sync platforms are set after it, on a file
// that then exists.
double fileWrite(const char* name, const char* bytes, int32_t size) {
  b()->FileForget(name);
  if (!b()->FileWrite(name, bytes, size)) return 0;
  b()->SetSyncPlatforms(name, -1);
  return 1;
}

// Copies a local file to the cloud under another name, looking in the save area before the game's
// folder. The bytes are freed after the write whatever its result.
double fileWriteFile(const char* name, const char* local) {
  std::string path = localFile(local);
  if (path.empty()) {
    log("Failed to find local file %s\n", local);
    return 0;
  }
  int32_t size = 0;
  void* bytes = LoadSave_ReadWholeFile(path.c_str(), &size);
  if (!bytes) {
    log("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return 0;
  }
  double result = fileWrite(name, static_cast<const char*>(bytes), size);
  MEM_FREE(bytes);
  return result;
}

// Hands the caller a new block that the caller must free. It is one byte longer than the file for
// the terminator: a file of 5 bytes takes 6, with the zero at index 5. A missing file, a size of 0
// or less and a short read all give null, and the short read frees the block first.
char* fileRead(const char* name) {
  if (!b()->FileExists(name)) {
    log("File read failed: file does not exist\n");
    return nullptr;
  }
  int32_t size = b()->GetFileSize(name);
  if (size <= 0) return nullptr;
  char* block = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(size) + 1));
  if (b()->FileRead(name, block, size) != size) {
    MEM_FREE(block);
    return nullptr;
  }
  block[size] = '\0';
  return block;
}

double fileDelete(const char* name) { return truth(b()->FileDelete(name)); }
double fileExists(const char* name) { return truth(b()->FileExists(name)); }
double fileSize(const char* name) { return b()->GetFileSize(name); }

// An answer of 1 means that the upload was asked for, not that it worked. The outcome arrives in a
// later tick and is only logged by onFileShareResult.
double fileShare(const char* name) {
  if (!b()->BLoggedOn()) {
    log("File share failed: must be logged on\n");
    return 0;
  }
  if (!b()->FileExists(name)) {
    log("File share failed: \"%s\" does not exist, must write first\n", name);
    return 0;
  }
  log("Uploading %s to cloud...\n", name);
  Steam_BindCall(b()->FileShare(name), SteamCallHolder(SteamHolderKind::FileShare));
  return 1;
}

// Starts a publish in two stages: first the file and the optional preview are shared, then
// onWorkshopShare calls publishShared. All checks come before the first share, so a refused call
// uploads nothing and leaves the state as it was. An empty preview text means no preview; it must
// not be null, since its first character is read.
double publishWorkshopFile(const char* file, const char* preview, const char* title, const char* description) {
  ClientState& c = client();
  if (c.publishing) {
    log("Workshop publish already in progress...\n");
    return 0;
  }
  if (!b()->FileExists(file)) {
    log("Write file \"%s\" to remote storage first\n", file);
    return 0;
  }
  if (*preview && !b()->FileExists(preview)) {
    log("Write file \"%s\" to remote storage first\n", preview);
    return 0;
  }
  if (!b()->BLoggedOn()) {
    log("Workshop publish error - user must be logged on\n");
    return 0;
  }
  log("workshop publish - uploading to cloud...\n");
  // Binding before the fields below are filled is sound because results reach the sink only inside
  // tick, after this function has returned.
  Steam_BindCall(b()->FileShare(file), SteamCallHolder(SteamHolderKind::WorkshopShare));
  c.pendingShares = 1;
  if (*preview) {
    Steam_BindCall(b()->FileShare(preview), SteamCallHolder(SteamHolderKind::WorkshopShare));
    c.pendingShares = 2;
  }
  c.publishing = true;
  c.shareFailed = false;
  c.file = file;
  c.preview = preview;
  c.title = title;
  c.description = description;
  return 1;
}

// Reading the request uses it up: after one screenshot request the first call answers 1 and the
// next ones 0 until another request comes.
double isScreenshotRequested() {
  if (!client().screenshotRequested) return 0;
  client().screenshotRequested = false;
  return 1;
}

// Answers -1 when the file is in neither area, otherwise the client's own result as a real.
double sendScreenshot(const char* file, int32_t width, int32_t height) {
  std::string path = localFile(file);
  if (path.empty()) {
    log("steam_send_screenshot: failed to find file %s\n", file);
    return -1;
  }
  return static_cast<double>(b()->AddScreenshotToLibrary(path.c_str(), width, height));
}

double isUserLoggedOn() { return truth(b()->BLoggedOn()); }
double getUserSteamID() { return static_cast<double>(b()->GetSteamID()); }

// Results are handled before the store, so statistics that become ready in this pump already
// count. Changes made by scripts between two ticks go out together in one store.
void tick() {
  ClientSink sink;
  b()->RunCallbacks(sink);
  SteamUserStats_Store();
}

// The order matters: the statistics module and the bindings are released while the backend is
// still set, then the backend stops, and the state that holds its pointer is reset last.
// Steam_UnbindAll also drops the share calls that no earlier step unbinds.
void shutdown() {
  ClientState& c = client();
  SteamUserStats_Shutdown();
  Steam_UnbindKind(SteamHolderKind::Publish);
  c.storageHolder = false;
  c.file.clear();
  c.preview.clear();
  c.title.clear();
  c.description.clear();
  c.screenshotHolder = false;
  c.overlayHolder = false;
  b()->Shutdown();
  Steam_UnbindAll();
  c = ClientState{};
}

// The initialisers go by position and must keep the order of the fields in SteamServices.
// Neighbours of the same type, such as getQuotaTotal and getQuotaFree, could be swapped without a
// compile error.
constexpr SteamServices kClientServices = {
    activateOverlay, isOverlayEnabled, isOverlayActivated, getPersonaName, isCloudEnabledForApp,
    isCloudEnabledForAccount, filePersisted, getQuotaTotal, getQuotaFree, fileWrite, fileWriteFile, fileRead,
    fileDelete, fileExists, fileSize, fileShare, publishWorkshopFile, isScreenshotRequested, sendScreenshot,
    isUserLoggedOn, getUserSteamID, Steam_SetAchievement, Steam_GetAchievement, Steam_ClearAchievement,
    Steam_SetStatInt, Steam_SetStatFloat, Steam_SetStatAvgRate, Steam_GetStatInt, Steam_GetStatFloat,
    Steam_GetStatAvgRate, Steam_ResetAllStats, Steam_ResetAllStatsAchievements, Steam_StatsReady,
    Steam_CreateLeaderboard, Steam_UploadScore, Steam_DownloadScoresAroundUser, Steam_DownloadScores,
    Steam_DownloadFriendsScores, tick, shutdown};

}  // namespace

HostSteamBackend* Steam_Client() { return client().backend; }

// A handle that is already bound gets the new holder in place of the old one.
void Steam_BindCall(uint64_t call, const SteamCallHolder& holder) {
  if (call != 0) client().calls.insert_or_assign(call, holder);
}

void Steam_UnbindKind(SteamHolderKind kind) {
  auto& calls = client().calls;
  // erase returns the iterator after the removed entry, so the loop never steps from an entry that
  // is gone.
  for (auto it = calls.begin(); it != calls.end();) it = it->second.kind == kind ? calls.erase(it) : std::next(it);
}

void Steam_UnbindAll() { client().calls.clear(); }

// Nothing is changed until Init has succeeded, so a refused client leaves the state as it was. The
// backend must be set before SteamUserStats_Init, which reaches it through Steam_Client.
// Steam_Start comes last, so the built-ins see the services only when the modules are set up.
bool Steam_StartClient(HostSteamBackend* backend) {
  if (!backend || !backend->Init()) return false;
  ClientState& c = client();
  c = ClientState{};
  c.backend = backend;
  SteamUserStats_Init();
  c.storageHolder = true;
  c.publishing = false;
  c.screenshotHolder = true;
  backend->HookScreenshots(true);
  c.overlayHolder = true;
  Steam_Start(&kClientServices);
  return true;
}

// Steam statistics and achievements (read once at start, changed by scripts, stored by the tick) and
// leaderboards: up to 31 known boards, requests queued until their board is found, retried finds and
// uploads, and downloads that end in the asynchronous Steam event with the scores as JSON text.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/core/Async/Async.h"
#include "engine/net/SteamApi/Steam_Internal.h"
#include "engine/core/DataStructures/DS_Handles.h"

namespace {

constexpr int32_t kBoardNameSize = 128;
constexpr int32_t kKnownBoards = 31;
constexpr int32_t kMaxEntries = 100;

// One leaderboard known by name. It is entered when its search starts, gets found and handle when
// the result comes, and is removed when the board does not exist. findInFlight is set by
// findOrCreate alone and stops a second find-or-create for the same board.
struct BoardEntry {
  uint64_t handle = 0;
  char name[kBoardNameSize] = {};
  bool found = false;
  bool findInFlight = false;
};

// An upload or download that waits for its board's handle. With post set only score counts;
// otherwise kind, start, end and request do. The request is borrowed: deleting the node leaves it
// alive.
struct QueuedRequest {
  char board[kBoardNameSize] = {};
  bool post = false;
  int32_t kind = 0;
  int32_t score = 0;
  int32_t start = 0;
  int32_t end = 0;
  HTTP_REQ_CONTEXT* request = nullptr;
  QueuedRequest* next = nullptr;
};

// The download record in the data block of a download's request.
struct SteamLeaderboardDownload {
  uint64_t board;
  char name[kBoardNameSize];
  int32_t count;
  HostSteamLeaderboardEntry entries[kMaxEntries];
};

// ready opens the statistics built-ins, changed asks the tick for a store, and holder lets the
// client's callbacks through. The array has one entry more than kKnownBoards, the spare one that
// newBoard may write but knownBoard does not search.
struct StatsState {
  bool ready = false;
  bool changed = false;
  bool holder = false;
  int32_t boardCount = 0;
  BoardEntry boards[kKnownBoards + 1];
  // New requests go in at the head, so waiting ones are sent in reverse: scores 10 and then 20
  // queued for one board go out as 20, then 10.
  QueuedRequest* queue = nullptr;  // newest first
};

StatsState& stats() {
  static StatsState s;
  return s;
}

HostSteamBackend* b() { return Steam_Client(); }

void log(const char* format, const char* text = "") {
  if (LogConsole) LogConsole->Output(format, text);
}

// Names are kept and compared over 128 characters.
void copyName(char (&out)[kBoardNameSize], const char* name) {
  // strncpy sets no terminator when the name fills the count, hence the explicit zero on the next
  // line. A name of 200 characters keeps its first 127, and null becomes an empty name.
  std::strncpy(out, name ? name : "", kBoardNameSize - 1);
  out[kBoardNameSize - 1] = '\0';
}
// Compares just the 127 characters that copyName keeps, so a longer name still matches its own
// shortened copy.
bool sameName(const char* a, const char* b) { return std::strncmp(a, b, kBoardNameSize - 1) == 0; }

// Callbacks can concern another game, so the id must equal this program's app id. It is false
// while there is no client or no utils interface.
bool forThisGame(uint64_t gameId) { return b() && b()->HasUtils() && gameId == b()->GetAppID(); }

BoardEntry* knownBoard(const char* name) {
  StatsState& s = stats();
  for (int32_t i = 0; i < s.boardCount; ++i)
    if (sameName(s.boards[i].name, name)) return &s.boards[i];
  return nullptr;
}

// The next free entry takes the name (the 32nd board's name is written past the known ones and never
// searched).
BoardEntry* newBoard(const char* name) {
  StatsState& s = stats();
  // boardCount stops at 31, so the index is at most 31, the last of the 32 entries.
  BoardEntry* entry = &s.boards[s.boardCount];
  *entry = BoardEntry{};
  copyName(entry->name, name);
  if (s.boardCount < kKnownBoards) ++s.boardCount;
  return entry;
}

// The holder carries the name, the create flag and the sort and display choices, so passing the
// same holder again repeats the search exactly. OnFindResult relies on this for its retry.
void callFind(const SteamCallHolder& holder) {
  uint64_t call = holder.create ? b()->FindOrCreateLeaderboard(holder.board.c_str(), holder.sort, holder.display)
                                : b()->FindLeaderboard(holder.board.c_str());
  Steam_BindCall(call, holder);
}

// True, with the handle filled in, only for a board already found. Otherwise the handle is left
// alone and the caller must queue its request. An entry that is known but not yet found starts no
// second search, because the one that created it is still under way.
bool find(const char* name, uint64_t* handle) {
  if (BoardEntry* entry = knownBoard(name)) {
    if (entry->found) *handle = entry->handle;
    return entry->found;
  }
  BoardEntry* entry = newBoard(name);
  callFind(SteamCallHolder(SteamHolderKind::LeaderboardFind, entry->name));
  return false;
}

// Unlike find, this also issues a call for a board that a plain find has entered but not yet
// found, since only findInFlight holds it back.
bool findOrCreate(const char* name, uint64_t* handle, int32_t sort, int32_t display) {
  BoardEntry* entry = knownBoard(name);
  if (entry && entry->found) {
    *handle = entry->handle;
    return true;
  }
  if (entry && entry->findInFlight) return false;
  if (!entry) entry = newBoard(name);
  entry->findInFlight = true;
  callFind(SteamCallHolder(SteamHolderKind::LeaderboardFind, entry->name, true, sort, display));
  return false;
}

// The score travels in the holder because a failed upload is sent again with it in
// SteamLeaderboard_OnUploaded.
void upload(uint64_t board, int32_t score) {
  SteamCallHolder holder(SteamHolderKind::LeaderboardUpload);
  holder.score = score;
  Steam_BindCall(b()->UploadLeaderboardScore(board, 1, score), holder);
}

// Only the request's id is bound to the call, not a pointer, so a result that comes after the
// request is gone can be recognised and dropped.
void download(uint64_t board, int32_t kind, int32_t start, int32_t end, int32_t requestId) {
  SteamCallHolder holder(SteamHolderKind::LeaderboardDownload);
  holder.requestId = requestId;
  Steam_BindCall(b()->DownloadLeaderboardEntries(board, kind, start, end), holder);
}

const char* boardName(uint64_t board) {
  const char* name = b()->GetLeaderboardName(board);
  return name ? name : "";
}

void sendQueued(const QueuedRequest& r, uint64_t board) {
  const char* name = boardName(board);
  if (r.post) {
    if (LogConsole) LogConsole->Output("Sending queued LB post: %s, %d \n", name, r.score);
    upload(board, r.score);
  } else {
    int32_t id = r.request ? r.request->id : -1;
    if (LogConsole)
      LogConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, id, r.kind, r.start, r.end);
    download(board, r.kind, r.start, r.end, id);
  }
}

// Sends every queued request whose board now has a handle and leaves the others waiting.
void flushQueue() {
  // link points at the pointer that leads to the current node, so the head is unlinked in the same
  // way as any other node. After a removal link stays where it is, because it already leads to the
  // next one.
  QueuedRequest** link = &stats().queue;
  while (QueuedRequest* r = *link) {
    BoardEntry* entry = knownBoard(r->board);
    if (!entry || !entry->found) {
      link = &r->next;
      continue;
    }
    *link = r->next;
    sendQueued(*r, entry->handle);
    delete r;
  }
}

// Walks the list of asynchronous requests; null means that no request with this id is left.
HTTP_REQ_CONTEXT* findRequest(int32_t id) {
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

// Valid only for requests made by newDownloadRequest, whose data block has the size of one record.
SteamLeaderboardDownload* recordOf(HTTP_REQ_CONTEXT* request) {
  return reinterpret_cast<SteamLeaderboardDownload*>(request->data);
}

// The status is written before the state, so a request marked done already carries its failure.
void completeFailed(HTTP_REQ_CONTEXT* request) {
  request->status = -1;
  request->state = ASYNC_STATE_DONE;
}

// Drops the queued requests of a board that does not exist; their downloads complete with -1.
void dropQueued(const char* name) {
  QueuedRequest** link = &stats().queue;
  while (QueuedRequest* r = *link) {
    if (!sameName(r->board, name)) {
      link = &r->next;
      continue;
    }
    *link = r->next;
    // Uploads have no request and simply vanish; only downloads have someone waiting for an
    // answer.
    if (r->request) completeFailed(r->request);
    delete r;
  }
}

// Fills the gap with the last entry instead of shifting: removing index 0 of 3 boards moves index
// 2 there and leaves a count of 2. Entry pointers held from before may then name another board.
// The entry must be one of the known ones, so the count is at least 1.
void removeBoard(BoardEntry* entry) {
  StatsState& s = stats();
  BoardEntry* last = &s.boards[s.boardCount - 1];
  if (entry != last) *entry = *last;
  *last = BoardEntry{};
  --s.boardCount;
}

// Turns a finished download into the map for the asynchronous event. A status of -1 gives status
// -1, no name, no text and 0 entries; 0 or more gives status 0 and the scores as text.
int32_t downloadResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  const SteamLeaderboardDownload* d = recordOf(request);
  bool ok = request->status >= 0;
  // Declared outside the branch so that the pointer taken from it below is still valid when the
  // map is built.
  std::string text;
  if (ok) {
    text = "{\n\"entries\": [\n";
    for (int32_t i = 0; i < d->count; ++i) {
      const HostSteamLeaderboardEntry& e = d->entries[i];
      // Names are looked up now, not when the scores arrived. If Steam has stopped since, b() is
      // null and the names come out empty.
      const char* user = b() ? b()->GetFriendPersonaName(e.user) : nullptr;
      text += "{ \"name\":\"" + SteamLeaderboard_EscapeName(user ? user : "") + "\" , \"score\":" +
              std::to_string(e.score) + " , \"rank\":" + std::to_string(e.globalRank) + " }";
      // A comma follows each entry but the last: with 2 entries, i = 0 adds one and i = 1 does
      // not.
      text += i + 1 < d->count ? ",\n" : "\n";
    }
    text += "]}";
  }
  SDSMapEntryInit entries[] = {
      {"id", static_cast<double>(request->id), nullptr},
      {"status", ok ? 0.0 : -1.0, nullptr},
      {"lb_name", 0, ok ? d->name : nullptr},
      {"num_entries", ok ? static_cast<double>(d->count) : 0.0, nullptr},
      {"entries", 0, ok ? text.c_str() : nullptr},
  };
  *asyncLoad = DS_MapCreateFromEntries(5, entries);
  return ASYNC_EVENT_STEAM;
}

// A new download request: its data block holds one download record.
HTTP_REQ_CONTEXT* newDownloadRequest() {
  auto* request = new HTTP_REQ_CONTEXT(nullptr, static_cast<int32_t>(sizeof(SteamLeaderboardDownload)),
                                       downloadResult, nullptr, nullptr);
  SteamLeaderboardDownload* d = recordOf(request);
  d->board = 0;
  d->name[0] = '\0';
  // A count of 0 keeps downloadResult from reading entries that no result has filled.
  d->count = 0;
  request->status = 0;
  return request;
}

// Returns the request's id, which the event later repeats under "id" so that a script can match
// the two, or -1 when the user is not logged on. The request is made before the board is looked
// up, so the id is the same kind of answer whether the download starts now or waits in the queue.
double downloadScores(const char* name, int32_t kind, int32_t start, int32_t end) {
  if (!b()->BLoggedOn()) {
    log("Download scores failed: must be logged on\n");
    return -1;
  }
  HTTP_REQ_CONTEXT* request = newDownloadRequest();
  uint64_t board = 0;
  if (find(name, &board)) {
    download(board, kind, start, end, request->id);
  } else {
    auto* r = new QueuedRequest;
    copyName(r->board, name);
    r->kind = kind;
    r->start = start;
    r->end = end;
    r->request = request;
    r->next = stats().queue;
    stats().queue = r;
  }
  return request->id;
}

}  // namespace

// Without the backslash a quote in a name would end the text early: a"b is written as a\"b. Other
// characters are copied unchanged, and the name must not be null.
std::string SteamLeaderboard_EscapeName(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) {
    if (*p == '"' || *p == '\\') out.push_back('\\');
    out.push_back(*p);
  }
  return out;
}

// Only asks for the statistics. ready stays false until SteamUserStats_OnReceived reports success,
// and until then the statistics setters and getters answer 0.
void SteamUserStats_Init() {
  StatsState& s = stats();
  s.holder = true;
  s.ready = false;
  s.changed = false;
  if (b()->HasUserStats()) b()->RequestCurrentStats();
}

// Runs while the client is still set. The bindings go first so that no late result reaches the
// emptied state, and the queue's nodes are deleted before the assignment drops the pointer to
// them.
void SteamUserStats_Shutdown() {
  StatsState& s = stats();
  Steam_UnbindKind(SteamHolderKind::LeaderboardFind);
  Steam_UnbindKind(SteamHolderKind::LeaderboardUpload);
  Steam_UnbindKind(SteamHolderKind::LeaderboardDownload);
  while (QueuedRequest* r = s.queue) {
    s.queue = r->next;
    delete r;
  }
  s = StatsState{};
}

void SteamUserStats_Store() {
  StatsState& s = stats();
  if (!s.ready || !s.changed) return;
  log("StoreStats called\n");
  // When the client refuses the store, changed stays true and the next tick tries again.
  s.changed = !b()->StoreStats();
}

// Only a result of 1 opens the statistics built-ins. Any other value is logged and leaves ready as
// it was.
void SteamUserStats_OnReceived(uint64_t gameId, int32_t result) {
  if (!stats().holder || !forThisGame(gameId)) return;
  if (result == 1) {
    log("Received stats and achievements from Steam\n");
    stats().ready = true;
  } else if (LogConsole) {
    LogConsole->Output("RequestStats - failed: %d\n", result);
  }
}

void SteamUserStats_OnStored(uint64_t gameId, int32_t result) {
  if (!stats().holder || !forThisGame(gameId)) return;
  log(result == 1 ? "StoreStats - success\n"
                  : (result == 8 ? "StoreStats - some failed to validate\n" : "Error storing stats\n"));
}

void SteamUserStats_OnAchievementStored(uint64_t gameId) {
  if (stats().holder && forThisGame(gameId)) log("achievement store SUCCESS\n");
}

// A change that the client accepted marks the statistics for storing.
static double changed(bool accepted) {
  if (!accepted) return 0;
  stats().changed = true;
  return 1;
}

double Steam_SetAchievement(const char* name) { return stats().ready ? changed(b()->SetAchievement(name)) : 0; }
double Steam_ClearAchievement(const char* name) { return stats().ready ? changed(b()->ClearAchievement(name)) : 0; }

double Steam_GetAchievement(const char* name) {
  bool achieved = false;
  // Needs both a successful query and an unlocked achievement; an unknown name therefore answers
  // 0, just like a locked one.
  return stats().ready && b()->GetAchievement(name, &achieved) && achieved ? 1 : 0;
}

double Steam_SetStatInt(const char* name, int32_t value) {
  return stats().ready ? changed(b()->SetStatInt(name, value)) : 0;
}

double Steam_SetStatFloat(const char* name, double value) {
  // The client keeps a float, so the value loses precision: 0.1 is read back as about
  // 0.1000000015.
  return stats().ready ? changed(b()->SetStatFloat(name, static_cast<float>(value))) : 0;
}

double Steam_SetStatAvgRate(const char* name, double count, double sessionLength) {
  return stats().ready ? changed(b()->UpdateAvgRateStat(name, static_cast<float>(count), sessionLength)) : 0;
}

double Steam_GetStatInt(const char* name) {
  int32_t value = 0;
  return stats().ready && b()->GetStatInt(name, &value) ? value : 0;
}

double Steam_GetStatFloat(const char* name) {
  float value = 0;
  return stats().ready && b()->GetStatFloat(name, &value) ? static_cast<double>(value) : 0;
}

double Steam_GetStatAvgRate(const char* name) { return Steam_GetStatFloat(name); }

// The reset also marks the statistics as changed, so the next tick stores the result.
static double resetAll(bool achievements) {
  if (!stats().ready || !b()->HasUserStats()) return 0;
  b()->ResetAllStats(achievements);
  stats().changed = true;
  return 1;
}

double Steam_ResetAllStats() { return resetAll(false); }
double Steam_ResetAllStatsAchievements() { return resetAll(true); }
double Steam_StatsReady() { return stats().ready ? 1 : 0; }

// Answers 1 whenever the user is logged on, even while the search is still running or the board is
// already known. The handle is not needed here: later requests find it in the known boards.
double Steam_CreateLeaderboard(const char* name, int32_t sort, int32_t display) {
  if (!b()->BLoggedOn()) {
    log("Create leaderboard failed: must be logged on\n");
    return 0;
  }
  uint64_t handle = 0;
  findOrCreate(name, &handle, sort, display);
  return 1;
}

// Answers 1 when the score was sent or queued, which does not yet mean that it was accepted. A
// queued score goes out from flushQueue once the board is found.
double Steam_UploadScore(const char* name, int32_t score) {
  if (!b()->BLoggedOn()) {
    log("Upload score failed: must be logged on\n");
    return 0;
  }
  uint64_t board = 0;
  if (find(name, &board)) {
    upload(board, score);
    return 1;
  }
  auto* r = new QueuedRequest;
  copyName(r->board, name);
  r->post = true;
  r->score = score;
  r->next = stats().queue;
  stats().queue = r;
  return 1;
}

// The second argument is the kind of download: 0 here, 1 around the user and 2 for friends, which
// takes no range and passes 0 and 0.
double Steam_DownloadScores(const char* name, int32_t start, int32_t end) { return downloadScores(name, 0, start, end); }
double Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end) {
  return downloadScores(name, 1, start, end);
}
double Steam_DownloadFriendsScores(const char* name) { return downloadScores(name, 2, 0, 0); }

// Ends or repeats a search. An IO failure sends the same search again and keeps the entry and its
// queue, a missing board drops both, and a found board gets its handle and has its requests sent.
void SteamLeaderboard_OnFindResult(const HostSteamCallResult& record, const SteamCallHolder& holder) {
  const char* name = holder.board.c_str();
  BoardEntry* entry = knownBoard(name);
  if (!entry) {
    log("ERROR: failed to find entry for leaderboard: %s\n", name);
    return;
  }
  if (record.ioFailure) {
    log("IO Error finding leaderboard \"%s\" - retrying\n", name);
    callFind(holder);
    return;
  }
  if (!record.found) {
    log("Failed to find leaderboard \"%s\"\n", name);
    // The queue is cleared along with the board, so none of its requests waits for a handle that
    // will not come. A later request for the name starts a new search.
    dropQueued(name);
    removeBoard(entry);
    return;
  }
  log("found leaderboard: %s\n", name);
  // Both fields must be set before flushQueue, which skips boards not marked as found and sends
  // with the stored handle.
  entry->found = true;
  entry->handle = record.board;
  flushQueue();
}

void SteamLeaderboard_OnUploaded(const HostSteamCallResult& record, const SteamCallHolder& holder) {
  const char* name = boardName(record.board);
  if (record.success && !record.ioFailure) {
    if (LogConsole) LogConsole->Output("uploaded score %d to lb %s\n", record.score, name);
    return;
  }
  if (LogConsole)
    LogConsole->Output(record.ioFailure ? "IO Error uploading score %d to \"%s\"\n" : "Failed to upload score %d to \"%s\"\n",
                       holder.score, name);
  log("Retrying upload...\n");
  // The score comes from the holder, not the record. upload binds it again to the new call, so a
  // further failure can be retried too.
  upload(record.board, holder.score);
}

// Fills the request's record while the client still offers the downloaded entries, then marks the
// request done. Player names are left to downloadResult.
void SteamLeaderboard_OnDownloaded(const HostSteamCallResult& record, int32_t requestId) {
  HTTP_REQ_CONTEXT* request = findRequest(requestId);
  if (!request) {
    log("ERROR: failed to identify context for leaderboard download result\n");
    return;
  }
  if (record.ioFailure) {
    request->status = -1;
    log("Download leaderboard scores: IO Failure\n");
  } else {
    request->status = 1;
    SteamLeaderboardDownload* d = recordOf(request);
    // Keeps the count within the record's array: -3 becomes 0, 40 stays 40 and 250 becomes 100.
    d->count = record.entryCount < kMaxEntries ? (record.entryCount < 0 ? 0 : record.entryCount) : kMaxEntries;
    d->board = record.board;
    copyName(d->name, boardName(record.board));
    if (LogConsole) LogConsole->Output("got scores for lb:%s %d entries\n", d->name, d->count);
    for (int32_t i = 0; i < d->count; ++i) {
      // Cleared first, so an entry that the client does not fill in holds default values.
      d->entries[i] = HostSteamLeaderboardEntry{};
      b()->GetDownloadedLeaderboardEntry(record.entries, i, &d->entries[i]);
    }
  }
  // Set last and on both paths: the record is complete by then, and an IO failure also ends the
  // request, with status -1.
  request->state = ASYNC_STATE_DONE;
}

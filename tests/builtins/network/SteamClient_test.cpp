// A running Steam client, played by a fake that answers as the service would: statistics arriving and
// stored with retries, leaderboard finds with queued uploads and downloads, the download event's JSON
// text, cloud files, workshop publishing, the overlay and screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/net/SteamApi/Steam.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "Host/Steam/SteamBackend.h"
#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// Drives the script functions against a fake backend that never answers by itself. Each
// asynchronous call returns a new number and notes its arguments as text in calls; the test then
// queues a result under that number, and the next frame() delivers it. Script-visible events are
// copied into gEvents by an observer, and log lines are kept from the fixture's construction on.
// The numbers count up from 1 in each test, so the order of the calls decides which number an
// answer must use.
constexpr uint32_t kAppId = 480;

class FakeClient final : public HostSteamBackend {
 public:
  bool Init() override { return true; }
  void RunCallbacks(HostSteamSink& sink) override {
    std::deque<std::function<void(HostSteamSink&)>> now;
    // The queue is swapped out first, so an answer queued during delivery waits for the next tick
    // and the loop does not walk a changing container.
    now.swap(pending);
    for (auto& deliver : now) deliver(sink);
  }
  bool HasFriends() override { return true; }
  bool HasUtils() override { return true; }
  bool HasUserStats() override { return true; }
  uint32_t GetAppID() override { return kAppId; }
  bool BLoggedOn() override { return loggedOn; }
  void ActivateGameOverlay(const char* dialog) override { calls.push_back(std::string("overlay ") + dialog); }
  // The pointer stays valid because a map does not move its entries. An unknown user gets an empty
  // name.
  const char* GetFriendPersonaName(uint64_t user) override { return names[user].c_str(); }

  bool FileExists(const char* name) override { return files.count(name) > 0; }
  int32_t GetFileSize(const char* name) override { return static_cast<int32_t>(files[name].size()); }
  int32_t FileRead(const char* name, void* out, int32_t size) override {
    std::string& f = files[name];
    // Copies no more than the caller's buffer or the file holds, whichever is smaller.
    int32_t n = std::min<int32_t>(size, static_cast<int32_t>(f.size()));
    std::memcpy(out, f.data(), static_cast<size_t>(n));
    return n;
  }
  uint64_t FileShare(const char* name) override {
    calls.push_back(std::string("share ") + name);
    return ++lastCall;
  }
  // The description and the two trailing numbers are not recorded, so no test can check them
  // through calls.
  uint64_t PublishWorkshopFile(const char* file, const char* preview, uint32_t app, const char* title, const char*,
                               int32_t, int32_t) override {
    calls.push_back(std::string("publish ") + file + "|" + preview + "|" + title + "|" + std::to_string(app));
    return ++lastCall;
  }

  bool RequestCurrentStats() override {
    calls.push_back("request stats");
    return true;
  }
  bool SetAchievement(const char* name) override {
    achievements[name] = true;
    return true;
  }
  // Succeeds for any name; one that was never set reads as not achieved.
  bool GetAchievement(const char* name, bool* achieved) override {
    *achieved = achievements[name];
    return true;
  }
  bool StoreStats() override {
    calls.push_back("store");
    // The call is noted even when it is refused, which lets a test play a failed store.
    return storeAccepts;
  }
  uint64_t FindLeaderboard(const char* name) override {
    calls.push_back(std::string("find ") + name);
    return ++lastCall;
  }
  uint64_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override {
    calls.push_back(std::string("create ") + name + " " + std::to_string(sort) + " " + std::to_string(display));
    return ++lastCall;
  }
  const char* GetLeaderboardName(uint64_t board) override { return boards[board].c_str(); }
  uint64_t UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score) override {
    calls.push_back("upload " + boards[board] + " " + std::to_string(method) + " " + std::to_string(score));
    return ++lastCall;
  }
  uint64_t DownloadLeaderboardEntries(uint64_t board, int32_t kind, int32_t start, int32_t end) override {
    calls.push_back("download " + boards[board] + " " + std::to_string(kind) + " " + std::to_string(start) + " " +
                    std::to_string(end));
    return ++lastCall;
  }
  // Makes up entries from the index: users 0 and 1 in turn, rank index + 1 and score 1000 - index.
  // Index 1 gives user 1, rank 2 and score 999. The handle and the entry count are not checked
  // here.
  bool GetDownloadedLeaderboardEntry(uint64_t, int32_t index, HostSteamLeaderboardEntry* entry) override {
    *entry = {static_cast<uint64_t>(index % 2), index + 1, 1000 - index, 0, 0};
    return true;
  }

  // Queues a call result for the next tick.
  void answer(HostSteamCallResult r) {
    // The result is captured by value, as delivery happens after the caller's object is gone.
    pending.push_back([r](HostSteamSink& sink) { sink.OnCallResult(r); });
  }

  bool loggedOn = true;
  bool storeAccepts = true;
  uint64_t lastCall = 0;
  std::vector<std::string> calls;
  std::map<std::string, std::string> files;
  std::map<std::string, bool> achievements;
  std::map<uint64_t, std::string> boards;
  // Both names hold characters that JSON must escape: quotes in the first, a backslash in the
  // second.
  std::map<uint64_t, std::string> names{{0, "Ann \"the\" best"}, {1, "Bo\\b"}};
  std::deque<std::function<void(HostSteamSink&)>> pending;
};

HostSteamCallResult callResult(uint64_t call, int32_t kind) {
  HostSteamCallResult r;
  r.call = call;
  r.kind = kind;
  return r;
}
// Separates two failures: ioFailure means the question went wrong and may be asked again, while
// found == false alone means that the board does not exist.
HostSteamCallResult findResult(uint64_t call, uint64_t board, bool found, bool ioFailure = false) {
  HostSteamCallResult r = callResult(call, HOST_STEAM_LEADERBOARD_FIND_RESULT);
  r.board = board;
  r.found = found;
  r.ioFailure = ioFailure;
  return r;
}
HostSteamCallResult codeResult(uint64_t call, int32_t kind, int32_t code) {
  HostSteamCallResult r = callResult(call, kind);
  r.result = code;
  return r;
}

// Every Steam event the request pump raises: its async_load map's keys as text.
std::vector<std::map<std::string, std::string>> gEvents;

// Copies the event's map into plain text, so the tests can compare it after the event is over.
// Text is kept as it is, and a number loses its fraction: -1.0 becomes "-1".
void recordEvent(int32_t number, int32_t load) {
  if (number != ASYNC_EVENT_STEAM) return;
  std::map<std::string, std::string> out;
  CDS_Map* map = DS_MapAt(load);
  for (const SValue* key = map->FindFirst(); key; key = map->FindNext(key)) {
    const SValue& v = map->Find(key)->value;
    const char* text = Value_TextOrNull(&v);
    out[Value_TextOrNull(key)] = text ? text : std::to_string(static_cast<long long>(v.value.real));
  }
  gEvents.push_back(out);
}

class SteamClientTest : public testing::Test {
 protected:
  void SetUp() override {
    Steam_Reset();
    builtintest::ResetErrors();
    InitSteamFunctions();
    // Starting the client already requests the statistics, which is why the first test finds that
    // call on record.
    ASSERT_TRUE(Steam_StartClient(&fake));
    gEvents.clear();
    previousObserver = Async_SetEventObserver(recordEvent);
  }
  void TearDown() override {
    // Puts the earlier observer back before anything is shut down, so that events raised during
    // the shutdown are not recorded.
    Async_SetEventObserver(previousObserver);
    // The backend belongs to this fixture, so the client must let go of it before the fixture is
    // destroyed.
    Steam_Shutdown();
    Steam_Reset();
    Async_Shutdown();
    DS_FreeAll();
    builtintest::ResetErrors();
  }
  // One game frame: the tick delivers backend answers first, then the request pump raises the
  // events.
  void frame() {
    Steam_Tick();
    Async_ProcessRequests();
  }
  void statsArrive() {
    fake.pending.push_back([](HostSteamSink& sink) { sink.OnUserStatsReceived(kAppId, 1); });
    frame();
  }
  bool logged(const std::string& line) {
    for (const std::string& l : log.lines)
      if (l == line) return true;
    return false;
  }
  // Counts exact matches, the ending line break included.
  int count(const std::string& line) {
    int n = 0;
    for (const std::string& l : log.lines) n += l == line;
    return n;
  }
  FakeClient fake;
  CapturedLog log;
  AsyncEventObserver previousObserver = nullptr;
};

TEST_F(SteamClientTest, StatisticsWaitForTheirArrivalAndRetryTheStore) {
  EXPECT_EQ(fake.calls, std::vector<std::string>{"request stats"});
  EXPECT_EQ(Call("steam_set_achievement", {Text("WIN")}).real(), 0) << "not ready yet";
  // Statistics for a different application id must not make the functions ready.
  fake.pending.push_back([](HostSteamSink& sink) { sink.OnUserStatsReceived(kAppId + 1, 1); });
  frame();
  EXPECT_EQ(Call("steam_stats_ready", {}).real(), 0) << "another game's statistics are ignored";
  statsArrive();
  EXPECT_TRUE(logged("Received stats and achievements from Steam\n"));
  EXPECT_EQ(Call("steam_set_achievement", {Text("WIN")}).real(), 1);
  EXPECT_EQ(Call("steam_get_achievement", {Text("WIN")}).real(), 1);
  // Two frames are refused, the third is accepted and the fourth has nothing left to store. That
  // makes three calls in all.
  fake.storeAccepts = false;
  frame();
  frame();
  fake.storeAccepts = true;
  frame();
  frame();
  EXPECT_EQ(count("StoreStats called\n"), 3) << "a refused store is tried again next frame, once accepted it stops";
}

TEST_F(SteamClientTest, QueuedRequestsWaitForTheirBoard) {
  // 4.6 is rounded, so the score sent later is 5.
  EXPECT_EQ(Call("steam_upload_score", {Text("hi"), Real(4.6)}).real(), 1);
  double first = Call("steam_download_scores", {Text("hi"), Real(1), Real(10)}).real();
  double second = Call("steam_download_friends_scores", {Text("hi")}).real();
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(fake.calls.back(), "find hi") << "one find for the board";
  // The board needs its name before the answer arrives, because the backend is asked for the name
  // by handle.
  fake.boards[77] = "hi";
  // The find was the first numbered call, so it is answered as 1. The statistics request takes no
  // number.
  fake.answer(findResult(1, 77, true));
  fake.calls.clear();
  frame();
  EXPECT_TRUE(logged("found leaderboard: hi\n"));
  EXPECT_TRUE(logged("Sending queued LB post: hi, 5 \n"));
  // The friends download uses kind 2 with an empty range. The ranged one uses kind 0 with 1 to 10,
  // and the upload comes last although it was asked for first.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"download hi 2 0 0", "download hi 0 1 10", "upload hi 1 5"}))
      << "newest first; the friends download ignores any range";

  // The friends download brings 150 entries: 100 are kept, names escaped.
  HostSteamCallResult scores = callResult(fake.lastCall - 2, HOST_STEAM_LEADERBOARD_SCORES_DOWNLOADED);
  scores.board = 77;
  scores.entries = 9;
  scores.entryCount = 150;
  fake.answer(scores);
  frame();
  frame();
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0]["id"], std::to_string(static_cast<int>(second)));
  EXPECT_EQ(gEvents[0]["status"], "0");
  EXPECT_EQ(gEvents[0]["lb_name"], "hi");
  EXPECT_EQ(gEvents[0]["num_entries"], "100");
  const std::string& text = gEvents[0]["entries"];
  // Searching backwards from position 0 can match only there, so this tests how the text begins.
  EXPECT_EQ(text.rfind("{\n\"entries\": [\n{ \"name\":\"Ann \\\"the\\\" best\" , \"score\":1000 , \"rank\":1 },\n"
                       "{ \"name\":\"Bo\\\\b\" , \"score\":999 , \"rank\":2 },\n", 0), 0u)
      << text.substr(0, 120);
  EXPECT_EQ(text.substr(text.size() - 5), " }\n]}");
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // Two opening lines and 100 entries each end in a line break; the closing brackets do not.
  EXPECT_EQ(lines, 102u);
}

TEST_F(SteamClientTest, AMissingBoardDropsItsRequests) {
  double id = Call("steam_download_scores_around_user", {Text("gone"), Real(-2), Real(2)}).real();
  Call("steam_upload_score", {Text("gone"), Real(1)});
  // Answers with an I/O failure. The board is searched for again under a new number, so the next
  // answer uses lastCall instead of 1.
  fake.answer(findResult(1, 0, false, true));
  frame();
  EXPECT_TRUE(logged("IO Error finding leaderboard \"gone\" - retrying\n"));
  fake.answer(findResult(fake.lastCall, 0, false));
  frame();
  frame();
  EXPECT_TRUE(logged("Failed to find leaderboard \"gone\"\n"));
  // Only the download raises an event, with status -1. The upload waiting for the same board is
  // dropped without one.
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0]["id"], std::to_string(static_cast<int>(id)));
  EXPECT_EQ(gEvents[0]["status"], "-1");
  EXPECT_EQ(gEvents[0]["lb_name"], "0");
  EXPECT_EQ(gEvents[0]["entries"], "0");
  fake.loggedOn = false;
  // Without a login the download gives -1 in place of a request id.
  EXPECT_EQ(Call("steam_download_scores", {Text("x"), Real(0), Real(1)}).real(), -1);
  EXPECT_TRUE(logged("Download scores failed: must be logged on\n"));
}

TEST_F(SteamClientTest, ThirtyTwoBoardsLeaveTheLastUnfound) {
  // Each upload names a new board and so starts a find of its own. The answer below goes to the
  // last of them, b31, for which no table entry turns up.
  for (int i = 0; i < 32; ++i) Call("steam_upload_score", {Text(("b" + std::to_string(i)).c_str()), Real(i)});
  fake.answer(findResult(fake.lastCall, 5, true));
  frame();
  EXPECT_TRUE(logged("ERROR: failed to find entry for leaderboard: b31\n"));
}

TEST_F(SteamClientTest, CloudWorkshopOverlayAndScreenshots) {
  fake.files["empty"] = "";
  fake.files["save"] = "abc";
  EXPECT_EQ(Call("steam_file_read", {Text("empty")}).textOrMark(), "");
  EXPECT_EQ(Call("steam_file_read", {Text("save")}).text(), "abc");
  EXPECT_EQ(Call("steam_activate_overlay", {Real(6)}).real(), 0);
  EXPECT_EQ(Call("steam_activate_overlay", {Real(-1)}).real(), 0);
  // The fraction is cut off: 5.9 counts as 5, the last valid dialog, where rounding would give the
  // 6 refused above.
  EXPECT_EQ(Call("steam_activate_overlay", {Real(5.9)}).real(), 1);
  EXPECT_EQ(fake.calls.back(), "overlay Achievements");

  EXPECT_EQ(Call("steam_publish_workshop_file", {Text("save"), Text(""), Text("T"), Text("D")}).real(), 1);
  // The first publish is still waiting for its share result, and only one can run at a time, so
  // this returns 0.
  EXPECT_EQ(Call("steam_publish_workshop_file", {Text("save"), Text(""), Text("T"), Text("D")}).real(), 0);
  EXPECT_TRUE(logged("Workshop publish already in progress...\n"));
  EXPECT_EQ(fake.calls.back(), "share save") << "an empty preview is not shared";
  // Publishing takes two steps: the finished share starts the publish call, which carries the
  // title and the application id, and a second answer ends it.
  fake.answer(codeResult(fake.lastCall, HOST_STEAM_FILE_SHARE_RESULT, 1));
  frame();
  EXPECT_EQ(fake.calls.back(), "publish save||T|480");
  fake.answer(codeResult(fake.lastCall, HOST_STEAM_PUBLISH_FILE_RESULT, 1));
  frame();
  EXPECT_TRUE(logged("workshop publish success\n"));

  fake.pending.push_back([](HostSteamSink& sink) { sink.OnScreenshotRequested(); });
  frame();
  EXPECT_EQ(Call("steam_is_screenshot_requested", {}).real(), 1);
  // Reading the request clears it.
  EXPECT_EQ(Call("steam_is_screenshot_requested", {}).real(), 0) << "once per request";
  EXPECT_EQ(Call("steam_send_screenshot", {Text("nofile.png"), Real(1), Real(1)}).real(), -1);
}

}  // namespace

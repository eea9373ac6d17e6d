// The achievement cache (file round trip, limits, damaged files, the replay with its back-off), the
// pause event's one visible frame, and the script callback queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/net/Networking/AchievementCache.h"
#include "engine/net/Networking/Tobrin_Tick.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "support/CaptureConsole.h"
#include "support/SaveAreaFixture.h"

namespace {

// Checks per-frame engine state that outlives a single test. The cache tests build the expected
// file bytes with record() and compare them with what the cache saved, or write an image
// themselves and load it. The replay test calls AchievementCache_Process() once per frame and
// plays the service's answer by setting the state by hand. The pause and callback tests step their
// update functions in the same way. Because the state is global, the fixtures clear it before and
// after each test.
const char* kFile = "playerachievementcache.dat";

// Builds one record in the file's layout: 4 bytes of kind, the id with its ending zero, then 4
// bytes of value, both numbers in the machine's byte order. The length is 9 plus that of the id,
// so record(1, "a", 7) takes 10 bytes.
std::string record(uint32_t kind, const std::string& id, uint32_t value) {
  std::string out(4, '\0');
  std::memcpy(out.data(), &kind, 4);
  out += id;
  out.push_back('\0');
  std::string v(4, '\0');
  std::memcpy(v.data(), &value, 4);
  return out + v;
}

class AchievementCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    folders.Enter();
    AchievementCache_Clear();
  }
  void TearDown() override {
    AchievementCache_Clear();
    // The service pointer is global too; dropping it keeps a later test from submitting to the
    // recorder.
    AchievementCache_SetService(nullptr);
    folders.Leave();
  }
  std::string fileText() { return ReadFileText(folders.save + "/" + kFile); }
  void writeFile(const std::string& bytes) { WriteFileText(folders.save + "/" + kFile, bytes); }
  SaveAreaFolders folders;
};

TEST_F(AchievementCacheTest, RecordsRoundTripThroughTheFile) {
  uint32_t a = 7, b = 0x3F800000, c = 0xFFFFFFFF;
  AchievementCache_Add(1, "a", &a);
  AchievementCache_Add(2, "bb", &b);
  AchievementCache_Add(3, "ccc", &c);
  std::string expected = record(1, "a", 7) + record(2, "bb", 0x3F800000) + record(3, "ccc", 0xFFFFFFFF);
  // 10 + 11 + 12 bytes, for ids of one, two and three letters.
  ASSERT_EQ(fileText().size(), 33u);
  EXPECT_EQ(fileText(), expected);
  // Clearing empties the queue in memory and leaves the file alone, which is why the load can
  // bring all three records back.
  AchievementCache_Clear();
  AchievementCache_Load();
  ASSERT_EQ(AchievementCache_Count(), 3);
  EXPECT_STREQ(AchievementCache_Head()->id, "a");
  EXPECT_EQ(AchievementCache_Head()->next->value, 0x3F800000u);
  EXPECT_EQ(fileText(), expected);
}

TEST_F(AchievementCacheTest, AnEmptyQueueSavesAnEmptyFile) {
  EXPECT_TRUE(AchievementCache_Save());
  EXPECT_EQ(fileText(), "");
}

TEST_F(AchievementCacheTest, TheQueueHoldsAtMost2049Records) {
  std::string image;
  for (int i = 0; i < 2050; ++i) image += record(2, "ach" + std::to_string(i), static_cast<uint32_t>(i));
  writeFile(image);
  AchievementCache_Load();
  EXPECT_EQ(AchievementCache_Count(), 2049);
  // Loading also rewrites the file without the record that did not fit. That record is the last 16
  // bytes: 9 plus the 7 letters of "ach2049".
  EXPECT_EQ(fileText(), image.substr(0, image.size() - record(2, "ach2049", 2049).size()));
}

TEST_F(AchievementCacheTest, ADamagedFileIsIgnoredWithAMessage) {
  const std::string good = record(1, "score", 5);
  // Each image begins with a good record, so a count of 0 shows that one bad record rejects the
  // whole file. The last literal is split because "abc" directly after \x00 would be read as more
  // hex digits, and its length is given because it contains zeros.
  const std::string damaged[] = {
      good + record(1, "cut", 1).substr(0, 6),   // a record cut short
      good + record(9, "kind", 1),               // a kind this system never writes
      good + std::string("\x01\x00\x00\x00" "abc", 7),  // an id without its end
  };
  for (const std::string& bytes : damaged) {
    AchievementCache_Clear();
    writeFile(bytes);
    CapturedLog log;
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("damaged"), std::string::npos);
  }
}

// The service of the tests records each submission.
int gSubmitted = 0;
std::string gLastId;
// Returning true only says that the submission was taken. The outcome comes later, through the
// state.
bool submitScore(int32_t, const char* id, int32_t) {
  ++gSubmitted;
  gLastId = id;
  return true;
}
bool submitAchievement(int32_t, const char* id, float) {
  ++gSubmitted;
  gLastId = id;
  return true;
}
const AchievementService kRecorder = {submitScore, submitAchievement};

TEST_F(AchievementCacheTest, ARefusalMovesTheRecordBackAndWaits600Frames) {
  AchievementCache_SetService(&kRecorder);
  uint32_t v = 1;
  AchievementCache_Add(1, "first", &v);
  AchievementCache_Add(2, "second", &v);
  gSubmitted = 0;
  AchievementCache_Process();  // logged out: nothing at all
  EXPECT_EQ(gSubmitted, 0);
  Achievements_SetLoginStatus(true);
  AchievementCache_Process();
  EXPECT_EQ(gLastId, "first");
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_WAITING);
  // Stands in for the service's refusal; the next Process call acts on it.
  AchievementCache_SetState(ACHIEVEMENT_REFUSED);
  AchievementCache_Process();  // frame F
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_BACKING_OFF);
  EXPECT_STREQ(AchievementCache_Head()->id, "second");
  // These 600 calls bring the counter to 0 but do not leave the state. One more call makes it
  // idle, and the call after that submits again.
  for (int frame = 1; frame <= 600; ++frame) AchievementCache_Process();
  EXPECT_EQ(AchievementCache_BackOff(), 0);
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_BACKING_OFF);
  AchievementCache_Process();  // F + 601
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_IDLE);
  AchievementCache_Process();  // F + 602
  EXPECT_EQ(gLastId, "second");
  AchievementCache_SetState(ACHIEVEMENT_ACCEPTED);
  AchievementCache_Process();
  EXPECT_EQ(AchievementCache_Count(), 1);
  // Acceptance removes "second" from the queue and from the file; the refused record stays for a
  // later try.
  EXPECT_EQ(fileText(), record(1, "first", 1));
  // The fixture does not restore the login status, so the test has to.
  Achievements_SetLoginStatus(false);
}

class PauseAndCallbacks : public testing::Test {
 protected:
  void SetUp() override { Tobrin_ResetPause(); }
  void TearDown() override {
    Tobrin_ResetPause();
    // The queue is detached before DS_FreeAll() frees it, so no stale id stays registered.
    Tobrin_SetScriptCallbackQueue(-1);
    DS_FreeAll();
  }
};

TEST_F(PauseAndCallbacks, APauseIsVisibleForOneFrame) {
  CaptureConsole console;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &console;
  Tobrin_RaiseOSPauseEvent();
  // A second raise in the same frame prints its own line but does not lengthen the pause: one
  // update registers it and the next one ends it.
  Tobrin_RaiseOSPauseEvent();
  EXPECT_FALSE(Tobrin_OSPaused());
  Tobrin_UpdatePauseEvent();
  EXPECT_TRUE(Tobrin_OSPaused());
  Tobrin_UpdatePauseEvent();
  EXPECT_FALSE(Tobrin_OSPaused());
  Tobrin_UpdatePauseEvent();
  // Restored before the local console goes out of scope, as the global would otherwise point to a
  // dead object.
  DebugConsole = saved;
  EXPECT_EQ(console.text,
            "OS has raised a pause event\nOS has raised a pause event\n"
            "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(PauseAndCallbacks, ValuesThatAreNoScriptIndexAreSkipped) {
  int32_t q = DS_QueueCreate();
  // The text and -1 cannot be script indices and are skipped one by one. 7 can be, and the final
  // size of 0 shows that the 1 and "arg" behind it are taken off as well.
  SDSQueueValue values[] = {{0, "not an index"}, {-1, nullptr}, {7, nullptr}, {1, nullptr}, {0, "arg"}};
  DS_QueueEnqueueValues(q, 5, values);
  Tobrin_SetScriptCallbackQueue(q);
  // Script 7 does not exist: the entry is taken off and nothing runs, without an error.
  Tobrin_ProcessScriptCallbacks();
  EXPECT_EQ(DS_QueueSize(q), 0);
}

}  // namespace

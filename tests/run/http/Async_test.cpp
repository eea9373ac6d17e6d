// The request list and its pump, with plain records: ids shared by all kinds, the order of the walk and
// its restart after each completion, result numbers below 60, the maps of async_load, removal, and
// records made by an event waiting for the next frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// One event as observe saw it. The map is read during the event, because the pump destroys it
// afterwards and a later lookup by asyncLoad would find nothing.
struct Raised {
  int32_t number;
  int32_t asyncLoad;
  bool mapExists;
  std::string id;
};

std::vector<Raised> gRaised;
std::vector<std::string> gTrace;
// What result returns. SetUp puts ASYNC_EVENT_SAVE_LOAD here, so a test that wants another number
// sets it in its own body.
int32_t gResultNumber = 0;
// Index of the map result made last, kept so that a test can check after the pump whether that map
// still exists.
int32_t gLastMap = -1;

// A missing map or key comes back as a marker text instead of a failure, so a mismatch shows its
// cause in the assertion output. Reals lose their fraction: an id stored as 7.0 reads "7", which
// equals std::to_string of the id.
std::string mapValue(int32_t index, const char* key) {
  CDS_Map* map = DS_MapAt(index);
  if (!map) return "<no map>";
  SValue k{};
  Value_SetString(&k, key);
  MapEntry* entry = map->Find(&k);
  // The key was built for this lookup alone and is released before either return; entry points
  // into the map and stays usable.
  Value_Free(&k);
  if (!entry) return "<no key>";
  if (Value_Kind(&entry->value) == KIND_STRING) return entry->value.value.text ? entry->value.value.text : "";
  return std::to_string(static_cast<int64_t>(entry->value.value.real));
}

void observe(int32_t number, int32_t asyncLoad) {
  gRaised.push_back({number, asyncLoad, DS_MapAt(asyncLoad) != nullptr, mapValue(asyncLoad, "id")});
}

// Makes the {"id", "status"} map and returns gResultNumber.
int32_t result(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad) {
  // The " target" suffix proves that the pointer given at construction reached the callback.
  gTrace.push_back("result " + std::to_string(request->id) + (target ? " target" : ""));
  *asyncLoad = DS_MapCreateFromEntries({{"id", static_cast<double>(request->id), nullptr},
                                        {"status", static_cast<double>(request->status), nullptr}});
  gLastMap = *asyncLoad;
  return gResultNumber;
}

void cleanup(HTTP_REQ_CONTEXT* request) { gTrace.push_back("cleanup " + std::to_string(request->id)); }

// Setting the state to done inside the work step lets the same pump go on to complete the record.
void processAndFinish(HTTP_REQ_CONTEXT* request) {
  gTrace.push_back("process " + std::to_string(request->id));
  request->state = ASYNC_STATE_DONE;
}

// Leaves the state alone, so the record stays in the list and is processed again whenever a walk
// passes it.
void processOnly(HTTP_REQ_CONTEXT* request) { gTrace.push_back("process " + std::to_string(request->id)); }

class AsyncTest : public testing::Test {
 protected:
  void SetUp() override {
    gRaised.clear();
    gTrace.clear();
    gResultNumber = ASYNC_EVENT_SAVE_LOAD;
    gLastMap = -1;
    m_previous = Async_SetEventObserver(observe);
  }
  // The shutdown comes first because tests may leave records in the list, as the construction test
  // does with b. DS_FreeAll comes last and clears the maps a test kept.
  void TearDown() override {
    Async_Shutdown();
    Async_SetEventObserver(m_previous);
    DS_FreeAll();
  }

 private:
  AsyncEventObserver m_previous = nullptr;
};

TEST_F(AsyncTest, ConstructionFillsTheRecordAndPushesItFirst) {
  int32_t first = Async_PeekRequestId();
  auto* a = new HTTP_REQ_CONTEXT("http://a/", 16, result, cleanup, nullptr);
  auto* b = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(a->id, first);
  EXPECT_EQ(b->id, first + 1);
  EXPECT_EQ(Async_RequestList(), b);
  EXPECT_EQ(b->next, a);
  EXPECT_TRUE(a->active);
  EXPECT_EQ(a->state.load(), ASYNC_STATE_CREATED);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->headerMap, -1);
  EXPECT_EQ(a->received.load(), 0);
  EXPECT_EQ(a->contentLength.load(), -1);
  EXPECT_EQ(a->onProcess, nullptr);
  EXPECT_STREQ(a->url, "http://a/");
  ASSERT_EQ(a->dataSize, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a->data[i], 0xFF);
  EXPECT_EQ(b->url, nullptr);
  EXPECT_EQ(b->data, nullptr);
  // Removing null is accepted. Removing a, the tail, must also clear the link in b, which the two
  // checks below show.
  LoadSave_RemoveRequest(nullptr);
  LoadSave_RemoveRequest(a);
  EXPECT_EQ(Async_RequestList(), b);
  EXPECT_EQ(b->next, nullptr);
  // Ids are not handed back: with both records made and one removed, the next id is still first +
  // 2.
  EXPECT_EQ(Async_PeekRequestId(), first + 2);
}

TEST_F(AsyncTest, CompletionRunsResultEventCleanupAndDelete) {
  int target = 0;
  auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, result, cleanup, &target);
  r->status = 5;
  Async_ProcessRequests();
  EXPECT_TRUE(gRaised.empty());  // state 1: passed over
  r->state = ASYNC_STATE_DONE;
  // The pump deletes the record on completion, so its id is saved before the call.
  int32_t id = r->id;
  Async_ProcessRequests();
  ASSERT_EQ(gRaised.size(), 1u);
  EXPECT_EQ(gRaised[0].number, ASYNC_EVENT_SAVE_LOAD);
  EXPECT_TRUE(gRaised[0].mapExists);
  EXPECT_EQ(gRaised[0].id, std::to_string(id));
  EXPECT_EQ(gTrace, (std::vector<std::string>{"result " + std::to_string(id) + " target", "cleanup " + std::to_string(id)}));
  EXPECT_EQ(DS_MapAt(gLastMap), nullptr);  // the map is gone after the event
  EXPECT_EQ(Async_GetLoad(), -1);
  EXPECT_EQ(Async_RequestList(), nullptr);
}

TEST_F(AsyncTest, ResultsBelowSixtyRaiseNothingButTheirMapIsDestroyed) {
  // 59 is the last number below the limit. In each round result still makes a map, which has to
  // disappear although no observer ever saw it.
  for (int32_t number : {0, 59, -5}) {
    gResultNumber = number;
    auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr);
    r->state = ASYNC_STATE_DONE;
    Async_ProcessRequests();
    EXPECT_TRUE(gRaised.empty()) << number;
    EXPECT_EQ(DS_MapAt(gLastMap), nullptr) << number;
  }
  // A record without a result callback completes quietly.
  auto* quiet = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, cleanup, nullptr);
  // Built before the pump, since quiet no longer exists after it.
  std::string cleaned = "cleanup " + std::to_string(quiet->id);
  quiet->state = ASYNC_STATE_DONE;
  Async_ProcessRequests();
  EXPECT_TRUE(gRaised.empty());
  EXPECT_EQ(gTrace.back(), cleaned);
}

TEST_F(AsyncTest, TheWalkStartsAgainAtTheHeadAfterEachCompletion) {
  auto* older = new HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr);
  older->onProcess = processAndFinish;
  auto* newer = new HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr);
  newer->onProcess = processOnly;
  auto* inactive = new HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr);
  inactive->onProcess = processOnly;
  inactive->active = false;
  std::string o = std::to_string(older->id);
  std::string n = std::to_string(newer->id);
  // The list runs inactive, newer, older. The walk skips inactive, works on newer, then on older,
  // which finishes and is completed; the restart at the head reaches newer a second time and finds
  // nothing more to complete.
  Async_ProcessRequests();
  // newer is nearer the head: its work runs again after older completed.
  EXPECT_EQ(gTrace, (std::vector<std::string>{"process " + n, "process " + o, "result " + o, "process " + n}));
  ASSERT_EQ(gRaised.size(), 1u);
  EXPECT_EQ(Async_RequestList(), inactive);
}

TEST_F(AsyncTest, ProgressEventsRepeatEachFrameInStateThree) {
  auto* r = new HTTP_REQ_CONTEXT("http://x/y", 4, result, nullptr, nullptr);
  r->state = ASYNC_STATE_HEADERS;
  r->contentLength = 100;
  r->received = 40;
  Async_ProcessRequests();
  // The state does not change between the two pumps, so each of them reports the same progress
  // once, with a map of its own.
  Async_ProcessRequests();
  ASSERT_EQ(gRaised.size(), 2u);
  for (const Raised& e : gRaised) {
    EXPECT_EQ(e.number, ASYNC_EVENT_HTTP);
    EXPECT_EQ(e.id, std::to_string(r->id));
    EXPECT_EQ(DS_MapAt(e.asyncLoad), nullptr);
  }
  // Without a result callback no progress is reported.
  r->onResult = nullptr;
  Async_ProcessRequests();
  EXPECT_EQ(gRaised.size(), 2u);
}

// An event that destroys its own map and makes another (which may take the same slot) keeps the new one.
int32_t gReplacement = -1;
// Destroying and creating in a row hands out the same index again, so the index alone cannot tell
// the pump whether its own map is still there.
void replaceMap(int32_t, int32_t asyncLoad) {
  DS_MapDestroy(asyncLoad);
  gReplacement = DS_MapCreate();
}

TEST_F(AsyncTest, AMapReplacedDuringTheEventIsNotDestroyed) {
  Async_SetEventObserver(replaceMap);
  auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr);
  r->state = ASYNC_STATE_DONE;
  Async_ProcessRequests();
  // This equality shows that the test reaches the case it is about; with a different slot the next
  // check would prove little.
  EXPECT_EQ(gReplacement, gLastMap);  // the slot was reused
  EXPECT_NE(DS_MapAt(gReplacement), nullptr);
  Async_SetEventObserver(observe);
}

// An event that always makes a new request: each waits for the next frame instead of running in this one.
int32_t chainResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  *asyncLoad = DS_MapCreateFromEntries({{"id", static_cast<double>(request->id), nullptr}});
  // The new record goes to the head, exactly where the walk restarts after a completion. If it
  // were not held back, this chain would keep one pump running without end.
  auto* again = new HTTP_REQ_CONTEXT(nullptr, 0, chainResult, nullptr, nullptr);
  again->onProcess = processAndFinish;
  return ASYNC_EVENT_SAVE_LOAD;
}

TEST_F(AsyncTest, RequestsMadeByAnEventWaitForTheNextFrame) {
  auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, chainResult, nullptr, nullptr);
  r->onProcess = processAndFinish;
  Async_ProcessRequests();
  EXPECT_EQ(gRaised.size(), 1u);
  Async_ProcessRequests();
  EXPECT_EQ(gRaised.size(), 2u);
  // Each pump completes one record and its event leaves one new record, so a single one remains.
  ASSERT_NE(Async_RequestList(), nullptr);
  EXPECT_EQ(Async_RequestList()->next, nullptr);
}

TEST_F(AsyncTest, ResponseHeaderMapKeepsTheFirstValueAndSkipsLinesWithoutASeparator) {
  auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr);
  r->ParseResponseHeaders(nullptr);
  EXPECT_EQ(r->headerMap, -1);
  // The separator is a colon and a space: the status line and "B:2" have none and are skipped.
  // Lines may end in CR LF, LF or CR alone. The second A is ignored, and C is split at its first
  // separator, so its value keeps the later colon. That leaves two entries, A and C.
  r->ParseResponseHeaders("HTTP/1.1 200 OK\r\nA: 1\r\n\r\nB:2\nA: 3\rC: x: y\r\n");
  ASSERT_GE(r->headerMap, 0);
  CDS_Map* map = DS_MapAt(r->headerMap);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 2);
  EXPECT_EQ(mapValue(r->headerMap, "A"), "1");
  EXPECT_EQ(mapValue(r->headerMap, "C"), "x: y");
  int32_t index = r->headerMap;
  // The record owns its header map, so removing the record destroys the map too.
  LoadSave_RemoveRequest(r);
  EXPECT_EQ(DS_MapAt(index), nullptr);
}

}  // namespace

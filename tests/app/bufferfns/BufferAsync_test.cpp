// Asynchronous buffer saves and loads: single calls and groups, the request pump that performs them,
// event 72 with its map, the fatal misuse messages, and the mends (real status, a deleted buffer, the
// clamped save copy, one resolution of the save path).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/VM_Entry.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/BuiltInCaller.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"

namespace {

using builtintest::Real;
using builtintest::Text;

void call(const char* name, std::vector<SValue> args) { builtintest::Call made(name, std::move(args)); }

void saveAsync(int32_t buffer, const char* name, int32_t offset, int32_t size) {
  call("buffer_save_async", {Real(buffer), Text(name), Real(offset), Real(size)});
}
void loadAsync(int32_t buffer, const char* name, int32_t offset, int32_t size) {
  call("buffer_load_async", {Real(buffer), Text(name), Real(offset), Real(size)});
}
void groupBegin(const char* name) { call("buffer_async_group_begin", {Text(name)}); }
void groupEnd() { call("buffer_async_group_end", {}); }

struct Raised {
  int32_t number;
  double id;
  double status;
  int32_t size;
};
std::vector<Raised> gRaised;
std::vector<std::string> gFatal;

double mapReal(CDS_Map* map, const char* key) {
  SValue k{};
  Value_SetString(&k, key);
  MapEntry* entry = map->Find(&k);
  Value_Free(&k);
  return entry && Value_Kind(&entry->value) == KIND_REAL ? entry->value.value.real : -12345;
}

void observe(int32_t number, int32_t asyncLoad) {
  CDS_Map* map = DS_MapAt(asyncLoad);
  ASSERT_NE(map, nullptr);
  gRaised.push_back({number, mapReal(map, "id"), mapReal(map, "status"), map->Size()});
}

void recordFatal(const char* message) { gFatal.push_back(message); }

class BufferAsync : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    folders.Enter();
    Code_Function_Clear();
    InitBufferFunctions();
    Error_FreeState();
    Error_SetDialogHandler(builtintest::ignoreErrorDialog);
    gRaised.clear();
    gFatal.clear();
    m_oldObserver = Async_SetEventObserver(observe);
    m_oldHook = VM_SetFatalErrorHook(recordFatal);
  }

  void TearDown() override {
    std::string log = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(log.c_str(), stderr);
    Async_Shutdown();
    Buffer_FreeAll();
    DS_FreeAll();
    Async_SetEventObserver(m_oldObserver);
    VM_SetFatalErrorHook(m_oldHook);
    Code_Function_Clear();
    Error_SetDialogHandler(nullptr);
    builtintest::ResetErrors();
    folders.Leave();
  }

  static int32_t Buffer(const char* bytes) {
    int32_t size = static_cast<int32_t>(std::strlen(bytes));
    int32_t index = Buffer_Create(size > 0 ? size : 1, BUFFER_FIXED, 1);
    std::memcpy(Buffer_Get(index)->data, bytes, static_cast<size_t>(size));
    return index;
  }
  static std::string Bytes(int32_t index) {
    IBuffer* b = Buffer_Get(index);
    return std::string(reinterpret_cast<char*>(b->data), static_cast<size_t>(b->size));
  }
  static int32_t Requests() {
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r; r = r->next) ++n;
    return n;
  }

  SaveAreaFolders folders;
  const std::string& root = folders.root;
  const std::string& game = folders.game;
  const std::string& save = folders.save;

 private:
  AsyncEventObserver m_oldObserver = nullptr;
  VMFatalErrorHook m_oldHook = nullptr;
};

TEST_F(BufferAsync, ASaveOutsideAGroupWritesIntoDefaultOnTheNextPump) {
  int32_t b = Buffer("0123456789");
  int32_t id = Async_PeekRequestId();
  saveAsync(b, "ten.bin", 0, 10);
  EXPECT_EQ(Requests(), 1);
  // Later changes to the buffer are not saved.
  Buffer_Get(b)->data[0] = 'X';
  EXPECT_FALSE(std::filesystem::exists(save + "/default/ten.bin"));
  Async_ProcessRequests();
  EXPECT_EQ(ReadFileText(save + "/default/ten.bin"), "0123456789");
  ASSERT_EQ(gRaised.size(), 1u);
  EXPECT_EQ(gRaised[0].number, ASYNC_EVENT_SAVE_LOAD);
  EXPECT_EQ(gRaised[0].id, id);
  EXPECT_EQ(gRaised[0].status, 1);
  EXPECT_EQ(gRaised[0].size, 2);
  EXPECT_EQ(Requests(), 0);
  EXPECT_EQ(Async_GetLoad(), -1);
}

TEST_F(BufferAsync, LoadsOfAGroupRunNewestFirstAsOneRequest) {
  std::filesystem::create_directories(save + "/level");
  WriteFileText(save + "/level/a.bin", "AAAA");
  std::filesystem::create_directories(game + "/level");
  WriteFileText(game + "/level/b.bin", "BB");  // from the game folder: not in the save area
  int32_t b = Buffer("........");
  groupBegin("level");
  loadAsync(b, "a.bin", 0, -1);
  loadAsync(b, "b.bin", 0, -1);
  EXPECT_EQ(Requests(), 0);
  groupEnd();
  EXPECT_EQ(Requests(), 1);
  Async_ProcessRequests();
  // b.bin (the newer) went in first, then a.bin over it.
  EXPECT_EQ(Bytes(b), "AAAA....");
  ASSERT_EQ(gRaised.size(), 1u);
  EXPECT_EQ(gRaised[0].status, 1);

  // Loads copy their count to their offset and grow the buffer whatever its kind; outside a group the
  // files are read from "default".
  std::filesystem::create_directories(save + "/default");
  WriteFileText(save + "/default/b.bin", "BB");
  WriteFileText(save + "/default/a.bin", "AAAA");
  loadAsync(b, "b.bin", 7, 1);
  Async_ProcessRequests();
  EXPECT_EQ(Bytes(b), "AAAA...B");
  loadAsync(b, "a.bin", 7, -1);
  Async_ProcessRequests();
  EXPECT_EQ(Bytes(b), "AAAA...AAAA");
  EXPECT_TRUE(gFatal.empty());
}

TEST_F(BufferAsync, GroupMisuseIsFatal) {
  int32_t b = Buffer("abc");
  groupBegin("g");
  loadAsync(b, "x.bin", 0, -1);
  saveAsync(b, "y.bin", 0, 3);
  groupBegin("h");
  groupEnd();
  groupEnd();
  groupBegin("empty");
  groupEnd();
  EXPECT_EQ(gFatal, (std::vector<std::string>{"mixing async save and loads in the same group",
                                              "only one buffer group at a time", "no matching buffer_group_begin",
                                              "no content in group to save"}));
  EXPECT_EQ(Requests(), 1);  // the load group alone

  // After a group of saves is handed over, a load outside a group is no mixing.
  gFatal.clear();
  groupBegin("s");
  saveAsync(b, "one.bin", 0, 3);
  saveAsync(b, "two.bin", 1, 2);
  groupEnd();
  loadAsync(b, "two.bin", 0, -1);
  EXPECT_TRUE(gFatal.empty());
  EXPECT_EQ(Requests(), 3);
  Async_ProcessRequests();
  EXPECT_EQ(ReadFileText(save + "/s/one.bin"), "abc");
  EXPECT_EQ(ReadFileText(save + "/s/two.bin"), "bc");
  EXPECT_EQ(gRaised.size(), 3u);

  // Arguments of the wrong kind are fatal through the value getters; nothing is queued.
  call("buffer_save_async", {Real(b), Real(1), Real(0), Real(3)});
  EXPECT_EQ(gFatal.size(), 1u);
  EXPECT_EQ(Requests(), 0);
}

TEST_F(BufferAsync, StatusIsZeroWhenAFileFails) {
  int32_t b = Buffer("abc");
  loadAsync(b, "absent.bin", 0, -1);
  Async_ProcessRequests();
  ASSERT_EQ(gRaised.size(), 1u);
  EXPECT_EQ(gRaised[0].status, 0);
  // A save the policy refuses.
  groupBegin("/proc/kestrun_refused");
  saveAsync(b, "x.bin", 0, 3);
  groupEnd();
  Async_ProcessRequests();
  ASSERT_EQ(gRaised.size(), 2u);
  EXPECT_EQ(gRaised[1].status, 0);
  // One good and one failing file in a group still reports the failure.
  std::filesystem::create_directories(save + "/default");
  WriteFileText(save + "/default/here.bin", "zz");
  groupBegin("default");
  loadAsync(b, "here.bin", 0, -1);
  loadAsync(b, "gone.bin", 0, -1);
  groupEnd();
  Async_ProcessRequests();
  ASSERT_EQ(gRaised.size(), 3u);
  EXPECT_EQ(gRaised[2].status, 0);
  EXPECT_EQ(Bytes(b), "zzc");
}

TEST_F(BufferAsync, ABufferDeletedBeforeItsLoadRunsIsNeverFilled) {
  std::filesystem::create_directories(save + "/default");
  WriteFileText(save + "/default/f.bin", "data");
  int32_t b = Buffer("....");
  loadAsync(b, "f.bin", 0, -1);  // handed over at once
  groupBegin("default");
  loadAsync(b, "f.bin", 0, -1);  // still pending in the open group
  Buffer_Delete(b);
  int32_t other = Buffer("____");  // may take the freed memory and slot
  EXPECT_EQ(other, b);
  groupEnd();
  Async_ProcessRequests();
  EXPECT_EQ(Bytes(other), "____");
  ASSERT_EQ(gRaised.size(), 2u);
  EXPECT_EQ(gRaised[0].status, 0);
  EXPECT_EQ(gRaised[1].status, 0);
  // An index that names no buffer queues nothing.
  loadAsync(40, "f.bin", 0, -1);
  saveAsync(40, "f.bin", 0, 4);
  EXPECT_EQ(Requests(), 0);
  EXPECT_TRUE(gFatal.empty());
}

TEST_F(BufferAsync, SavesCopyOnlyTheBytesThatExist) {
  int32_t b = Buffer("abcd");
  saveAsync(b, "tail.bin", 2, 100);
  saveAsync(b, "all.bin", 0, -1);
  Async_ProcessRequests();
  EXPECT_EQ(ReadFileText(save + "/default/tail.bin"), "cd");
  EXPECT_EQ(ReadFileText(save + "/default/all.bin"), "abcd");
}

TEST_F(BufferAsync, TheSavePathIsResolvedOnceWhenTheCurrentFolderHoldsTheSaveArea) {
  ASSERT_EQ(chdir(root.c_str()), 0);  // the save area lies under the current folder
  int32_t b = Buffer("nest");
  saveAsync(b, "n.bin", 0, 4);
  Async_ProcessRequests();
  EXPECT_EQ(ReadFileText(save + "/default/n.bin"), "nest");
  EXPECT_FALSE(std::filesystem::exists(save + "/xdg"));
  ASSERT_EQ(gRaised.size(), 1u);
  EXPECT_EQ(gRaised[0].status, 1);
}

}  // namespace

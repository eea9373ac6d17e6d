// The buffer built-ins called from script text run by the tree executor: typed writes and reads, digests,
// and an asynchronous group save followed by a group load, each completing with event 72.

#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/app/Kestrun.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using namespace treeexectest;

// Script text works on buffers by handle and its printed output is compared with an expected text.
// In the group test the scripts merely queue saves and loads; Async_ProcessRequests() then carries
// them out and raises the event, which observe() turns into a line of gEvents. The tests share
// gEvents, so SetUp() empties it before the observer is installed.
std::vector<std::string> gEvents;

void observe(int32_t number, int32_t asyncLoad) {
  CDS_Map* map = DS_MapAt(asyncLoad);
  SValue key{};
  Value_SetString(&key, "status");
  // A missing map or key is recorded as "?", so a wrong event fails the comparison at the end
  // instead of dereferencing null here.
  MapEntry* status = map ? map->Find(&key) : nullptr;
  Value_Free(&key);
  gEvents.push_back(std::to_string(number) + " status " +
                    (status ? std::to_string(static_cast<int>(status->value.value.real)) : "?"));
}

class BufferScripts : public TreeExecTest {
 protected:
  void SetUp() override {
    TreeExecTest::SetUp();
    folders.Enter();
    InitBufferFunctions();
    gEvents.clear();
    m_oldObserver = Async_SetEventObserver(observe);
  }
  void TearDown() override {
    // Async goes down first, while the buffers and maps that requests refer to still exist.
    Async_Shutdown();
    Buffer_FreeAll();
    DS_FreeAll();
    Async_SetEventObserver(m_oldObserver);
    folders.Leave();
    TreeExecTest::TearDown();
  }

  SaveAreaFolders folders;
  // A reference, so it shows whatever path folders holds at the time of use; folders must stay
  // declared before it.
  const std::string& save = folders.save;

 private:
  AsyncEventObserver m_oldObserver = nullptr;
};

TEST_F(BufferScripts, TypedValuesDigestsAndBase64) {
  // The writes take 4, 4 (abc and its terminator) and 8 bytes, so position and size both end at 16
  // although the buffer began with 1 byte. Digest and encoding cover the 3 bytes from offset 4,
  // the letters without the terminator.
  EXPECT_EQ(Run("b = buffer_create(1, 1, 1);"
                "buffer_write(b, 5, 70000); buffer_write(b, 11, 'abc'); buffer_write(b, 9, -0.5);"
                "buffer_seek(b, 0, 0);"
                "print(buffer_read(b, 5), buffer_read(b, 11), buffer_read(b, 9), buffer_tell(b), buffer_get_size(b));"
                "print(buffer_md5(b, 4, 3), buffer_base64_encode(b, 4, 3));"
                "c = buffer_base64_decode('YWJj'); print(c, buffer_read(c, 11));"
                "print(buffer_write(b, 1, 'text')); buffer_delete(b); buffer_delete(c)"),
            "70000 abc -0.50 16 16\n"
            "900150983cd24fb0d6963f7d28e17f72 YWJj\n"
            "1 abc\n"
            "-1\n");
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::string(Error_LastShown()).find("Wrong ksc type for buffer type"), std::string::npos);
}

// A text encoded, kept in variables and decoded (into new buffers and into one at an offset) on both
// executors: the decodes read the variables' texts in place and leave them as they were; a text made
// longer by an append, or a constant, gives the block of its own length.
TEST_F(BufferScripts, Base64OfTextsHeldInVariables) {
  const char* source =
      "var t, u, c, d; b = buffer_create(5, 1, 1); buffer_write(b, 11, 'hell');"
      "t = buffer_base64_encode(b, 0, 5); c = buffer_base64_decode(t);"
      "print(t, buffer_get_size(c), buffer_read(c, 11));"
      "u = t; u += 'YQ=='; d = buffer_base64_decode(u); print(t, u, buffer_get_size(d));"
      "buffer_base64_decode_ext(d, t, 2); buffer_seek(d, 0, 2); print(t, buffer_read(d, 11));"
      "buffer_delete(c); u = 'aGVsbAA='; c = buffer_base64_decode(u);"
      "print(u, buffer_get_size(c), buffer_read(c, 11)); buffer_delete(b); buffer_delete(c); buffer_delete(d)";
  // The sizes follow the length of the text, not the bytes decoded: 8 characters give 10 and 12
  // give 13, in both cases three quarters of the length plus 4.
  const char* expected =
      "aGVsbAA= 10 hell\n"
      "aGVsbAA= aGVsbAA=YQ== 13\n"
      "aGVsbAA= hell\n"
      "aGVsbAA= 10 hell\n";
  EXPECT_EQ(Run(source), expected);
  Runner_Settings().runtimeCodeOnBytecode = 1;
  EXPECT_EQ(Run(source), expected);
  Runner_Settings().runtimeCodeOnBytecode = 0;
}

TEST_F(BufferScripts, GroupSaveThenGroupLoadRaiseOneEventEach) {
  EXPECT_EQ(Run("b = buffer_create(6, 0, 1); buffer_write(b, 11, 'hello');"
                "buffer_async_group_begin('slot'); buffer_save_async(b, 'a.bin', 0, 6);"
                "buffer_save_async(b, 'b.bin', 1, 2); buffer_async_group_end(); print(b)"),
            "0\n");
  Async_ProcessRequests();
  // The explicit length 6 keeps the terminator that the string write stored after hello; b.bin
  // gets the 2 bytes from offset 1.
  EXPECT_EQ(ReadFileText(save + "/slot/a.bin"), std::string("hello", 6));
  EXPECT_EQ(ReadFileText(save + "/slot/b.bin"), "el");
  // Size -1 loads the whole of b.bin, so "el" fills bytes 0 and 1 and the 5 bytes of a.bin follow
  // at 2 to 6. The buffer grows from 1 byte to 7, and the peeks below find e, h and o.
  EXPECT_EQ(Run("c = buffer_create(1, 1, 1); buffer_async_group_begin('slot');"
                "buffer_load_async(c, 'b.bin', 0, -1); buffer_load_async(c, 'a.bin', 2, 5);"
                "buffer_async_group_end(); print(c)"),
            "1\n");
  Async_ProcessRequests();
  EXPECT_EQ(Run("print(buffer_get_size(1), buffer_peek(1, 0, 1), buffer_peek(1, 2, 1), buffer_peek(1, 6, 1))"),
            "7 101 104 111\n");
  // Two files were saved and two loaded, yet there are two events: one for a group, not one for a
  // file.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"72 status 1", "72 status 1"}));
}

}  // namespace

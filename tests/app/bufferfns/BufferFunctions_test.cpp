// The buffer table and the synchronous "Buffers.." built-ins called through the built-in table: slots,
// the argument checks and their messages, typed reads and writes with their statuses, files, digests,
// base64 and the pointer and surface entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/BuiltInCaller.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;


// Drives the buffer built-ins by name, as a script would, and looks into the same buffers through
// Buffer_Get. Each test starts with a fresh function table, a cleared error state and the save
// area folders entered, and TearDown undoes these again. Tests can therefore count on slot numbers
// that start at 0, and they leave their buffers for TearDown to free.
class BufferFunctions : public testing::Test {
 protected:
  void SetUp() override {
    // Capture starts first so that output from the setup steps is held too. TearDown has to fetch
    // it once per test, because gtest allows only one stdout capture at a time.
    testing::internal::CaptureStdout();
    folders.Enter();
    // The table is emptied before the family registers; otherwise entries left by other tests
    // would add to the count of 29 checked below.
    Code_Function_Clear();
    InitBufferFunctions();
    Error_FreeState();
    Error_SetDialogHandler(builtintest::ignoreErrorDialog);
  }

  void TearDown() override {
    // Ends the capture even when the test passed; the text is shown only for a failing test.
    std::string log = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(log.c_str(), stderr);
    // Tests rarely delete what they create, so this is what brings the table back to zero slots
    // for the next one.
    Buffer_FreeAll();
    Code_Function_Clear();
    Error_SetDialogHandler(nullptr);
    builtintest::ResetErrors();
    folders.Leave();
  }

  // The last reported run-time error ("" when none); the error state is cleared for the next one.
  static std::string TakeError() { return builtintest::TakeError(); }
  // Matches any part of the report, so a message can be given with or without its function name
  // prefix. It also consumes the error: a second call for the same error fails. To check that
  // nothing was reported, compare TakeError() with "", since an empty message here would match
  // everything.
  static testing::AssertionResult Reported(const std::string& message) {
    std::string shown = TakeError();
    if (shown.find(message) == std::string::npos)
      return testing::AssertionFailure() << "no report of \"" << message << "\" in \"" << shown << "\"";
    return testing::AssertionSuccess();
  }

  // Goes through the built-in rather than Buffer_Create, so the script-side argument checks run as
  // well. A refused creation comes back as -1 and is not asserted here.
  static int32_t Create(int32_t size, int32_t kind = BUFFER_GROW, int32_t alignment = 1) {
    Call c("buffer_create", {Real(size), Real(kind), Real(alignment)});
    return static_cast<int32_t>(c.real());
  }

  // Must stay above the two references below: members are initialised in declaration order, and
  // these bind to strings inside folders.
  SaveAreaFolders folders;
  const std::string& game = folders.game;
  const std::string& save = folders.save;

 private:
};

TEST_F(BufferFunctions, TheFamilyRegistersItsTwentyNineEntries) {
  EXPECT_EQ(Code_Function_Count(), 29);
  // A sample of nine entries, including the widest (5 arguments) and the one that takes none.
  struct Entry {
    const char* name;
    int32_t argc;
  } entries[] = {{"buffer_create", 3},      {"buffer_write", 3},     {"buffer_poke", 4},
                 {"buffer_copy", 5},        {"buffer_fill", 5},      {"buffer_get_surface", 5},
                 {"buffer_save_async", 4},  {"buffer_load", 1},      {"buffer_async_group_end", 0}};
  for (const Entry& e : entries) {
    int32_t id = -1;
    // An assertion that stops the test, so that the argument count is not asked for with the id
    // still at -1.
    ASSERT_TRUE(Code_Function_Resolve(e.name, &id)) << e.name;
    EXPECT_EQ(Code_Function_ArgCount(id), e.argc) << e.name;
  }
}

TEST_F(BufferFunctions, SlotsStartAtZeroGrowFromThirtyTwoByDoublingAndReuseTheLowest) {
  EXPECT_EQ(Buffer_SlotCount(), 0);
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(Create(4), i);
  EXPECT_EQ(Buffer_SlotCount(), 32);
  // The 33rd buffer finds slots 0 to 31 taken, so the table doubles to 64 and the buffer gets
  // index 32.
  EXPECT_EQ(Create(4), 32);
  EXPECT_EQ(Buffer_SlotCount(), 64);
  Call del("buffer_delete", {Real(5)});
  EXPECT_EQ(del.real(), 0);
  EXPECT_EQ(Buffer_Get(5), nullptr);
  // Slots 33 to 63 are free as well, yet the hole at 5 is filled first.
  EXPECT_EQ(Create(4), 5);
  // An index that names nothing is passed over silently.
  Call none("buffer_delete", {Real(1000)});
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(Buffer_Get(-1), nullptr);
  // With 64 slots the last index is 63, so this is the first one past the table; -1 above tests
  // the other edge.
  EXPECT_EQ(Buffer_Get(64), nullptr);
  // Fast kinds get a Buffer_Fast; memory buffers are fixed and alignment 1.
  int32_t fast = Buffer_Create(8, BUFFER_FAST, 1);
  EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(fast)), nullptr);
  uint8_t bytes[4] = {1, 2, 3, 4};
  int32_t over = Buffer_CreateOverMemory(bytes, 4, false);
  // The same pointer, not equal bytes: the buffer works directly on the caller's array.
  EXPECT_EQ(Buffer_Get(over)->data, bytes);
  EXPECT_EQ(Buffer_Get(over)->kind, BUFFER_FIXED);
}

TEST_F(BufferFunctions, CreateChecksItsArguments) {
  struct Case {
    std::vector<double> args;
    const char* message;
  } cases[] = {
      {{0, BUFFER_GROW, 1}, "buffer_create: Illegal size"},
      // Sizes no block can hold are refused the same way instead of ending the game.
      {{2147483000, BUFFER_GROW, 1}, "buffer_create: Illegal size"},
      {{BUFFER_MAX_SIZE + 1.0, BUFFER_FAST, 1}, "buffer_create: Illegal size"},
      {{2147483647, BUFFER_FIXED, 1024}, "buffer_create: Illegal size"},
      {{1e12, BUFFER_GROW, 1}, "buffer_create: Illegal size"},
      {{16, BUFFER_GROW, 0}, "buffer_create: Illegal alignment size"},
      {{16, BUFFER_GROW, 1025}, "buffer_create: Illegal alignment size"},
      {{16, BUFFER_GROW}, "buffer_create: Illegal argument count"},
  };
  // Every case must return -1 and report its own message. Reported clears the error each time, so
  // a message cannot carry over and satisfy the next case.
  for (const Case& c : cases) {
    std::vector<SValue> args;
    for (double x : c.args) args.push_back(Real(x));
    Call call("buffer_create", args);
    EXPECT_EQ(call.real(), -1);
    EXPECT_TRUE(Reported(c.message));
  }
  Call text("buffer_create", {Real(16), Text("grow"), Real(1)});
  EXPECT_EQ(text.real(), -1);
  EXPECT_TRUE(Reported("buffer_create: Illegal argument type"));
  // Has to come before the Create below: it shows that none of the refused calls made the table
  // allocate slots.
  EXPECT_EQ(Buffer_SlotCount(), 0);
  // Kind 7 is kept as given and behaves as fixed.
  int32_t b = Create(2, 7, 1);
  EXPECT_EQ(Buffer_Get(b)->kind, 7);
  // The two-byte value fills the two-byte buffer exactly. The next byte has no room and gets -2,
  // the status a BUFFER_FIXED buffer gives, where a growing one would have been enlarged.
  EXPECT_EQ(Call("buffer_write", {Real(b), Real(BUFFER_U16), Real(1)}).real(), 0);
  EXPECT_EQ(Call("buffer_write", {Real(b), Real(BUFFER_U8), Real(1)}).real(), -2);
}

TEST_F(BufferFunctions, WriteReadPeekPokeAndTheirStatuses) {
  int32_t grow = Create(1);
  EXPECT_EQ(Call("buffer_write", {Real(grow), Real(BUFFER_U16), Real(513)}).real(), 0);
  EXPECT_EQ(Call("buffer_write", {Real(grow), Real(BUFFER_STRING), Text("hi")}).real(), 0);
  EXPECT_EQ(Call("buffer_write", {Real(grow), Real(BUFFER_F64), Real(2.5)}).real(), 0);
  // 2 bytes for the U16, 3 for "hi" with its terminator and 8 for the F64 make 13; alignment 1
  // adds no padding between them.
  EXPECT_EQ(Call("buffer_tell", {Real(grow)}).real(), 13);
  EXPECT_EQ(Call("buffer_seek", {Real(grow), Real(0), Real(0)}).real(), 0);
  EXPECT_EQ(Call("buffer_read", {Real(grow), Real(BUFFER_U16)}).real(), 513);
  EXPECT_EQ(Call("buffer_read", {Real(grow), Real(BUFFER_STRING)}).text(), "hi");
  EXPECT_EQ(Call("buffer_read", {Real(grow), Real(BUFFER_F64)}).real(), 2.5);
  // The size is asked for instead of assuming 13, because a growing buffer may hold more bytes
  // than were written. Seeking to it returns the new position and leaves nothing to read.
  int32_t size = static_cast<int32_t>(Call("buffer_get_size", {Real(grow)}).real());
  EXPECT_EQ(Call("buffer_seek", {Real(grow), Real(0), Real(size)}).real(), size);
  EXPECT_EQ(Call("buffer_read", {Real(grow), Real(BUFFER_U8)}).real(), -3);  // past the end
  // The position still stands at the end, where the read just failed; peek takes its own offset
  // and is not affected. Offset 2 is the first byte after the U16, the "h" of "hi".
  EXPECT_EQ(Call("buffer_peek", {Real(grow), Real(2), Real(BUFFER_U8)}).real(), 'h');
  Call("buffer_poke", {Real(grow), Real(2), Real(BUFFER_U8), Real('H')});
  EXPECT_EQ(Call("buffer_peek", {Real(grow), Real(2), Real(BUFFER_U8)}).real(), 'H');
  // The poke at offset 2 left the U16 in bytes 0 and 1 alone.
  EXPECT_EQ(Call("buffer_peek", {Real(grow), Real(0), Real(BUFFER_U16)}).real(), 513);
  EXPECT_EQ(TakeError(), "");

  // A value of the wrong kind for its type.
  EXPECT_EQ(Call("buffer_write", {Real(grow), Real(BUFFER_U8), Text("x")}).real(), -1);
  EXPECT_TRUE(Reported("Wrong ksc type for buffer type"));
  EXPECT_EQ(Call("buffer_write", {Real(grow), Real(BUFFER_STRING), Real(1)}).real(), -1);
  EXPECT_TRUE(Reported("Wrong ksc type for buffer type"));
  // The result of a poke is not looked at here; the report is what shows the refusal.
  Call("buffer_poke", {Real(grow), Real(0), Real(BUFFER_STRING), Real(1)});
  EXPECT_TRUE(Reported("Wrong ksc type for buffer type"));
  // The statuses of IBuffer::Write.
  EXPECT_EQ(Call("buffer_write", {Real(grow), Real(BUFFER_F16), Real(1)}).real(), -1);
  int32_t fixed = Create(1, BUFFER_FIXED);
  // One byte of room for a two-byte value, in a kind that does not grow.
  EXPECT_EQ(Call("buffer_write", {Real(fixed), Real(BUFFER_U16), Real(1)}).real(), -2);
  int32_t fast = Create(4, BUFFER_FAST);
  EXPECT_EQ(Call("buffer_write", {Real(fast), Real(BUFFER_S8), Real(1)}).real(), -4);
  // Covers the three writes above: -1 for F16, -2 and -4 come back as plain statuses, without a
  // run-time error. A -1 alone therefore does not tell whether something was reported.
  EXPECT_EQ(TakeError(), "");
  // Index and kind checks come before the value check.
  EXPECT_EQ(Call("buffer_write", {Real(77), Real(BUFFER_U8), Text("x")}).real(), -1);
  EXPECT_TRUE(Reported("Illegal Buffer Index"));
  EXPECT_EQ(Call("buffer_write", {Text("0"), Real(BUFFER_U8), Real(1)}).real(), -1);
  EXPECT_TRUE(Reported("Illegal argument type"));
  // A missing argument gives 0 here, not the -1 that buffer_write returns for its failures, so
  // only the report tells it from a zero that was read.
  EXPECT_EQ(Call("buffer_read", {Real(grow)}).real(), 0);
  EXPECT_TRUE(Reported("Illegal argument count"));
}

TEST_F(BufferFunctions, QueriesResizeFillAndCopy) {
  // The alignment of 4 is what spaces out the filled values further down; the second buffer has
  // alignment 1 for contrast.
  int32_t a = Create(8, BUFFER_FIXED, 4);
  int32_t b = Create(8, BUFFER_FIXED, 1);
  EXPECT_EQ(Call("buffer_get_size", {Real(a)}).real(), 8);
  // An explicit resize works on a fixed buffer too; the kind only stops writes from enlarging it.
  // The negative size that follows changes nothing.
  Call("buffer_resize", {Real(a), Real(12)});
  EXPECT_EQ(Call("buffer_get_size", {Real(a)}).real(), 12);
  Call("buffer_resize", {Real(a), Real(-4)});
  EXPECT_EQ(Call("buffer_get_size", {Real(a)}).real(), 12);
  // Values at every aligned offset, gaps zeroed.
  Call("buffer_fill", {Real(a), Real(0), Real(BUFFER_U8), Real(7), Real(12)});
  std::vector<uint8_t> filled(Buffer_Get(a)->data, Buffer_Get(a)->data + 12);
  EXPECT_EQ(filled, (std::vector<uint8_t>{7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}));
  Call("buffer_copy", {Real(a), Real(4), Real(5), Real(b), Real(1)});
  std::vector<uint8_t> copied(Buffer_Get(b)->data, Buffer_Get(b)->data + 8);
  // Five bytes from offset 4 of the source, 7 0 0 0 7, land at offsets 1 to 5. Bytes 0, 6 and 7
  // were never written and show that a new buffer starts zeroed.
  EXPECT_EQ(copied, (std::vector<uint8_t>{0, 7, 0, 0, 0, 7, 0, 0}));
  EXPECT_EQ(TakeError(), "");
  // Refused although bytes 0 to 3 and 4 to 7 do not overlap: the check compares the buffers, not
  // the ranges.
  Call("buffer_copy", {Real(a), Real(0), Real(4), Real(a), Real(4)});
  EXPECT_TRUE(Reported("Source and Destination buffers can't be the same"));
  // Here the destination is the bad index, yet the message is the same one a bad source gives.
  Call("buffer_copy", {Real(a), Real(0), Real(4), Real(99), Real(4)});
  EXPECT_TRUE(Reported("Illegal Source Buffer Index"));
  Call("buffer_copy", {Real(99), Real(0), Real(4), Real(a), Real(4)});
  EXPECT_TRUE(Reported("Illegal Source Buffer Index"));
  EXPECT_EQ(Call("buffer_tell", {Real(99)}).real(), -1);
  EXPECT_TRUE(Reported("Illegal Buffer Index"));
  EXPECT_EQ(Call("buffer_seek", {Real(-1), Real(0), Real(0)}).real(), -1);
  EXPECT_TRUE(Reported("Illegal Buffer Index"));
  EXPECT_EQ(Call("buffer_sizeof", {Real(BUFFER_F64)}).real(), 8);
  // Strings have no fixed size and give 0, as does the unknown type 99, so 0 cannot be used to
  // tell the two apart.
  EXPECT_EQ(Call("buffer_sizeof", {Real(BUFFER_STRING)}).real(), 0);
  EXPECT_EQ(Call("buffer_sizeof", {Real(99)}).real(), 0);
}

// A folder of the save area that links out of it takes no saved buffer and gives none back.
TEST_F(BufferFunctions, ALinkedFolderLeadsNowhere) {
  std::string outside = folders.root + "/outside";
  // Clears what an earlier run may have left, so that a stale new.bin cannot fail the check below.
  std::filesystem::remove_all(outside);
  std::filesystem::create_directories(outside);
  WriteFileText(outside + "/old.bin", "keep");
  std::filesystem::create_directory_symlink(outside, save + "/linked");
  int32_t b = Create(4, BUFFER_FIXED);
  std::memcpy(Buffer_Get(b)->data, "abcd", 4);
  // The saves return nothing useful to check, so the outcome is read from the disk: one name would
  // create a file behind the link, the other would overwrite one.
  Call("buffer_save", {Real(b), Text("linked/new.bin")});
  Call("buffer_save", {Real(b), Text("linked/old.bin")});
  EXPECT_FALSE(std::filesystem::exists(outside + "/new.bin"));
  EXPECT_EQ(ReadFileText(outside + "/old.bin"), "keep");
  EXPECT_EQ(Call("buffer_load", {Text("linked/old.bin")}).real(), -1);
}

TEST_F(BufferFunctions, SaveAndLoadFiles) {
  int32_t b = Create(4, BUFFER_FIXED);
  std::memcpy(Buffer_Get(b)->data, "abcd", 4);
  EXPECT_EQ(Call("buffer_save", {Real(b), Text("whole.bin")}).real(), 0);
  EXPECT_EQ(ReadFileText(save + "/whole.bin"), "abcd");
  // Offset 1 and size 2 pick "bc" out of "abcd".
  EXPECT_EQ(Call("buffer_save_ext", {Real(b), Text("part.bin"), Real(1), Real(2)}).real(), 0);
  EXPECT_EQ(ReadFileText(save + "/part.bin"), "bc");
  // A refused name is not reported and the result stays 0.
  EXPECT_EQ(Call("buffer_save", {Real(b), Text("/proc/kestrun_refused.bin")}).real(), 0);
  EXPECT_EQ(TakeError(), "");

  Call loaded("buffer_load", {Text("whole.bin")});
  int32_t index = static_cast<int32_t>(loaded.real());
  ASSERT_NE(Buffer_Get(index), nullptr);
  // The file was saved from a fixed buffer; the kind is not stored with it, and a loaded buffer
  // can grow.
  EXPECT_EQ(Buffer_Get(index)->kind, BUFFER_GROW);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(index)->data), 4), "abcd");
  // The game folder is read when the save area has no such file.
  WriteFileText(game + "/shipped.bin", "xyz");
  Call shipped("buffer_load", {Text("shipped.bin")});
  EXPECT_EQ(Buffer_Get(static_cast<int32_t>(shipped.real()))->size, 3);
  Call("buffer_load_ext", {Real(b), Text("shipped.bin"), Real(1)});
  // Loading at offset 1 keeps the "a" and replaces the rest; the three bytes just fit the fixed
  // buffer of four.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(b)->data), 4), "axyz");

  int32_t slots = Buffer_SlotCount();
  Call missing("buffer_load", {Text("missing.bin")});
  EXPECT_EQ(missing.real(), -1);
  EXPECT_TRUE(Reported("Cannot load buffer file"));
  // This counts slots, not live buffers, so it shows that the failed load did not enlarge the
  // table.
  EXPECT_EQ(Buffer_SlotCount(), slots);
  EXPECT_EQ(Call("buffer_load", {Real(1)}).real(), -1);
  EXPECT_TRUE(Reported("Illegal argument type"));
  EXPECT_EQ(Call("buffer_load", {Text("a"), Text("b")}).real(), -1);
  EXPECT_TRUE(Reported("Illegal argument count"));
}

TEST_F(BufferFunctions, DigestsAndBase64) {
  int32_t b = Create(3, BUFFER_FIXED);
  std::memcpy(Buffer_Get(b)->data, "abc", 3);
  // A size of -1 takes everything from the offset to the end, here the same 3 bytes that the SHA-1
  // call names outright.
  EXPECT_EQ(Call("buffer_md5", {Real(b), Real(0), Real(-1)}).text(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Call("buffer_sha1", {Real(b), Real(0), Real(3)}).text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Functions that return text answer a failure with the empty result instead of -1.
  EXPECT_TRUE(Call("buffer_md5", {Real(40), Real(0), Real(3)}).isEmptyResult());
  EXPECT_TRUE(Reported("Illegal Buffer Index"));
  EXPECT_TRUE(Call("buffer_sha1", {Real(b), Real(0)}).isEmptyResult());
  EXPECT_TRUE(Reported("Illegal argument count"));
  EXPECT_EQ(Call("buffer_base64_encode", {Real(b), Real(0), Real(3)}).text(), "YWJj");

  Call decoded("buffer_base64_decode", {Text("aGVsbG8=")});
  IBuffer* d = Buffer_Get(static_cast<int32_t>(decoded.real()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d->data), 5), "hello");
  Call("buffer_base64_decode_ext", {Real(b), Text("eHk="), Real(1)});
  // "eHk=" decodes to the two bytes "xy", which go in at offset 1 and leave the "a" in place.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(b)->data), 3), "axy");
  EXPECT_EQ(Call("buffer_base64_decode", {Real(3)}).real(), -1);
  EXPECT_TRUE(Reported("Illegal argument type"));
  SValue noText{};
  // A value of string kind without any text. It passes the type check that the number above
  // failed, and is then refused as content that cannot be loaded.
  Value_SetStringOwned(&noText, nullptr);
  int32_t slots = Buffer_SlotCount();
  EXPECT_EQ(Call("buffer_base64_decode", {noText}).real(), -1);
  EXPECT_TRUE(Reported("Cannot load buffer file"));
  EXPECT_EQ(Buffer_SlotCount(), slots);
}

TEST_F(BufferFunctions, AddressAndSurfaceEntries) {
  int32_t b = Create(8);
  Call address("buffer_get_address", {Real(b)});
  EXPECT_EQ(address.value().kind, static_cast<uint32_t>(KIND_PTR));
  EXPECT_EQ(address.value().value.ptr, Buffer_Get(b)->data);
  // Only one buffer exists, so the next index names none. The result still has pointer kind, so a
  // caller cannot tell the failure from the kind alone.
  Call bad("buffer_get_address", {Real(b + 1)});
  EXPECT_EQ(bad.value().kind, static_cast<uint32_t>(KIND_PTR));
  EXPECT_TRUE(Reported("buffer_get_address: Illegal Buffer Index"));
  Call("buffer_get_address", {Text("0")});
  EXPECT_TRUE(Reported("buffer_get_address: Illegal argument type"));
  Call("buffer_get_address", {});
  EXPECT_TRUE(Reported("buffer_get_address: Illegal argument count"));
  std::vector<SValue> five;
  // All five arguments are supplied, so the -1 comes from the entry itself and not from an
  // argument count check.
  for (int i = 0; i < 5; ++i) five.push_back(Real(0));
  EXPECT_EQ(Call("buffer_get_surface", five).real(), -1);
  EXPECT_TRUE(Reported("Error in buffer_get_surface(): Not yet implemented."));
  EXPECT_EQ(Call("buffer_set_surface", five).real(), -1);
  EXPECT_TRUE(Reported("Error in buffer_set_surface(): Not yet implemented."));
}

}  // namespace

// The debugger's requests handled over byte buffers: the walk of one read, the envelopes, refused
// packets, data-structure and buffer pages, element setting, breakpoints by code address, and
// expressions.
#include <gtest/gtest.h>

#include <vector>

#include "DebuggerTestSupport.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/debug/Debug_Dump.h"
#include "engine/debug/Debug_Protocol.h"
#include "engine/debug/Debug_Services.h"
#include "engine/debug/Debug_Structure.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"
#include "debug/bytecode/BytecodeTestSupport.h"
#include "support/BuiltInCaller.h"

using debuggertest::Join;
using debuggertest::PayloadRequest;
using debuggertest::Reply;
using debuggertest::Request;

namespace {

// Hands request bytes to Debug_HandleRequests and checks the replies it passes to a callback. That
// callback, keep, copies each reply into gReplies, and Answer checks the header of a single reply
// before it returns a reader standing at the body. ReadStructure and SetElement build on Answer
// for paged reads and element writes, and tests compare the results with the live data structures.
// Breakpoints, console text, structures and buffers are global, so TearDown clears them before the
// bytecode fixture goes down.
std::vector<std::vector<uint8_t>> gReplies;
void keep(const uint8_t* bytes, size_t length, void*) { gReplies.emplace_back(bytes, bytes + length); }

class DebugProtocolTest : public bytecodetest::BytecodeTest {
 protected:
  void SetUp() override {
    BytecodeTest::SetUp();
    gReplies.clear();
    // Without the capture switched on, the status test would have no console text to receive.
    Debug_SetConsoleCapture(true);
  }
  void TearDown() override {
    Debug_SetConsoleCapture(false);
    Debug_FreeConsoleText();
    Debug_FreeWatchInstance();
    VM_ClearBreakpoints();
    reply = DebugWriter();
    DS_FreeAll();
    Buffer_FreeAll();
    BytecodeTest::TearDown();
  }
  void Send(const std::vector<uint8_t>& bytes) { Debug_HandleRequests(bytes.data(), bytes.size(), &reply, keep, nullptr); }
  // The one reply a request gives, after its header (which is checked).
  Reply Answer(const std::vector<uint8_t>& bytes, uint32_t command) {
    gReplies.clear();
    Send(bytes);
    EXPECT_EQ(gReplies.size(), 1u);
    // Ends here after the failed check, since there is no first reply to read from.
    if (gReplies.empty()) return Reply({});
    Reply r(gReplies[0]);
    EXPECT_EQ(r.U32(), kDebugTag);
    // The second word of a reply is its whole length in bytes, header included.
    EXPECT_EQ(r.U32(), gReplies[0].size());
    EXPECT_EQ(r.U32(), command);
    return r;
  }
  // Asks for one structure from a start position and checks that the reply repeats the kind, id
  // and start. A negative start comes back as 0. The reader is left at the count or, for an
  // unknown id, at 0xFFFFFFFF.
  Reply ReadStructure(uint32_t kind, int32_t id, int32_t start) {
    DebugWriter data;
    data.U32(1);
    data.U32(kind);
    data.S32(id);
    data.S32(start);
    Reply r = Answer(PayloadRequest(DEBUG_GET_DATA_STRUCTURES, data), DEBUG_GET_DATA_STRUCTURES);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), kind);
    EXPECT_EQ(r.S32(), id);
    EXPECT_EQ(r.S32(), start < 0 ? 0 : start);
    return r;
  }
  // Returns the answer's result word: 1 when the element was written, 0 when it was refused. Only
  // grids give y a meaning here; the other tests pass 0.
  uint32_t SetElement(uint32_t kind, int32_t id, int32_t index, int32_t y, double value) {
    DebugWriter data;
    data.U32(kind);
    data.S32(id);
    data.S32(index);
    data.S32(y);
    // Kind 0 announces a real, so the eight bytes of a double follow.
    data.U32(0);
    data.F64(value);
    return Answer(PayloadRequest(DEBUG_SET_DS_VALUE, data), DEBUG_SET_DS_VALUE).U32();
  }
  // Element i holds the value i, so a page can be checked from its start position alone.
  int32_t NewList(int32_t n) {
    int32_t id = DS_ListCreate();
    for (int32_t i = 0; i < n; ++i) {
      SValue v = builtintest::Real(i);
      DS_ListAt(id)->Add(&v);
    }
    return id;
  }

  // The one output buffer given to each Send. The handler reuses it, which is why keep has to copy
  // the bytes.
  DebugWriter reply;
};

TEST_F(DebugProtocolTest, StatusRequestsInOneReadAreAnsweredInOrder) {
  Debug_AppendConsoleText("hello\n");
  // The first parameter comes back in the reply, which shows which request each one answers.
  Send(Join({Request(DEBUG_GET_STATUS, 7), Request(DEBUG_GET_STATUS, 8)}));
  ASSERT_EQ(gReplies.size(), 2u);
  Reply first(gReplies[0]);
  first.Skip(12);
  EXPECT_EQ(first.U32(), 0u);  // not paused
  EXPECT_EQ(first.U32(), 7u);
  EXPECT_EQ(first.S32(), 0);  // no frame ran
  first.U32();
  EXPECT_EQ(first.String(), "hello\n");
  EXPECT_EQ(first.S32(), 0);  // no profile: the profiler never ran
  EXPECT_EQ(first.Remaining(), 0u);
  Reply second(gReplies[1]);
  // Passes over the 12 bytes of header and the paused word.
  second.Skip(16);
  EXPECT_EQ(second.U32(), 8u);
  second.Skip(8);
  EXPECT_EQ(second.String(), "");  // the text went with the first reply
}

TEST_F(DebugProtocolTest, BadPacketsAreRefusedWithoutAReply) {
  std::vector<uint8_t> status = Request(DEBUG_GET_STATUS, 1);
  // 30 bytes of a 44-byte request.
  std::vector<uint8_t> cut(status.begin(), status.begin() + 30);
  std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
  DebugWriter none;
  std::vector<uint8_t> oversized = PayloadRequest(DEBUG_GET_INSTANCES, none);
  // The two bytes make the length word 65535, while only 16 bytes were sent.
  oversized[12] = 0xFF;  // length word far beyond the bytes
  oversized[13] = 0xFF;
  std::vector<uint8_t> undersized = PayloadRequest(DEBUG_GET_INSTANCES, none);
  // A length of 8 is shorter than the 16 bytes that come before any data.
  undersized[12] = 8;
  std::vector<uint8_t> wrongSize = status;
  wrongSize[4] = 40;
  for (const auto& bad : {Request(5), Request(17), Request(0), Request(0xFFFFFFFF), cut, garbage, oversized, undersized,
                          wrongSize}) {
    gReplies.clear();
    Send(bad);
    EXPECT_TRUE(gReplies.empty());
  }
  // A bad request ends the walk of its read; the next read is served.
  gReplies.clear();
  Send(Join({garbage, status}));
  EXPECT_TRUE(gReplies.empty());
  // Requests 5 and 17 are well formed but not served. They are passed over by their size and the
  // walk goes on, so both status requests get their replies. Bytes without the tag, as above, give
  // no place to go on from.
  Send(Join({Request(5), status, Request(17), status}));
  EXPECT_EQ(gReplies.size(), 2u);
}

TEST_F(DebugProtocolTest, ListPagesAndUnknownIds) {
  int32_t id = NewList(60);
  struct Case {
    int32_t start;
    int32_t sent;
  };
  // A page holds at most 50 elements. Of 60, start 0 sends 50 and start 50 sends the last 10.
  // Start -1 asks for the count alone, and 70 lies past the end, so neither sends any.
  for (Case c : {Case{-1, 0}, Case{0, 50}, Case{50, 10}, Case{70, 0}}) {
    Reply r = ReadStructure(0, id, c.start);
    EXPECT_EQ(r.S32(), 60);
    EXPECT_EQ(r.S32(), c.sent);
    for (int32_t i = 0; i < c.sent; ++i) EXPECT_EQ(r.Value(), "real " + std::to_string(c.start + i));
    EXPECT_EQ(r.Remaining(), 0u);
  }
  // An unknown id is answered too, with 0xFFFFFFFF where the count would be.
  for (int32_t bad : {-1, id + 1000}) EXPECT_EQ(ReadStructure(0, bad, 0).U32(), 0xFFFFFFFFu);
  DS_ListDestroy(id);
  EXPECT_EQ(ReadStructure(0, id, 0).U32(), 0xFFFFFFFFu);  // a freed slot
}

TEST_F(DebugProtocolTest, StacksCountFromTheTopAndQueuesFromTheHead) {
  int32_t stack = DS_StackCreate();
  int32_t queue = DS_QueueCreate();
  for (double d : {1.0, 2.0, 3.0}) {
    SValue v = builtintest::Real(d);
    DS_StackAt(stack)->Push(&v);
    DS_QueueAt(queue)->Enqueue(&v);
  }
  Reply r = ReadStructure(2, stack, 0);
  EXPECT_EQ(r.S32(), 3);
  EXPECT_EQ(r.S32(), 3);
  for (const char* expected : {"real 3", "real 2", "real 1"}) EXPECT_EQ(r.Value(), expected);
  // Index 0 is the top for writing as it is for reading.
  EXPECT_EQ(SetElement(2, stack, 0, 0, 9), 1u);
  EXPECT_EQ(DS_StackAt(stack)->Top()->value.real, 9.0);

  for (int32_t index : {0, 1, 2}) EXPECT_EQ(SetElement(3, queue, index, 0, 10 + index), 1u);
  // Valid positions are 0 to 2; one step outside on either side is refused.
  for (int32_t index : {-1, 3}) EXPECT_EQ(SetElement(3, queue, index, 0, 0), 0u);
  Reply q = ReadStructure(3, queue, 1);
  EXPECT_EQ(q.S32(), 3);
  // Starting at 1 leaves two of the three elements, 11 and 12. The count before it still tells the
  // full size.
  EXPECT_EQ(q.S32(), 2);
  for (const char* expected : {"real 11", "real 12"}) EXPECT_EQ(q.Value(), expected);
  EXPECT_EQ(SetElement(3, queue + 50, 0, 0, 0), 0u);
  // No structure has kind 9, so the id is of no use.
  EXPECT_EQ(SetElement(9, queue, 0, 0, 0), 0u);
}

TEST_F(DebugProtocolTest, GridColumnsAndCells) {
  int32_t small = DS_GridCreate(20, 20);
  int32_t wide = DS_GridCreate(21, 20);
  struct Case {
    int32_t grid;
    int32_t start;
    uint32_t columns;
  };
  // With start -1 the 20 x 20 grid is sent whole, but the 21 x 20 one sends only its sizes. The
  // client then asks for it a column at a time, and column 21 is past the last, 20.
  for (Case c : {Case{small, -1, 20}, Case{wide, -1, 0}, Case{wide, 5, 1}, Case{wide, 21, 0}}) {
    Reply r = ReadStructure(5, c.grid, c.start);
    r.U32();
    EXPECT_EQ(r.U32(), 20u);
    EXPECT_EQ(r.U32(), c.columns);
    // Each column sent brings one value for each of the 20 rows.
    for (uint32_t i = 0; i < c.columns * 20; ++i) r.Value();
    EXPECT_EQ(r.Remaining(), 0u);
  }
  // Column 20, row 19 is the last cell; one further either way is refused.
  EXPECT_EQ(SetElement(5, wide, 20, 19, 4.5), 1u);
  EXPECT_EQ(DS_GridAt(wide)->GetCell(20, 19)->value.real, 4.5);
  EXPECT_EQ(SetElement(5, wide, 21, 0, 1), 0u);
  EXPECT_EQ(SetElement(5, wide, 0, 20, 1), 0u);
}

// A value the debugger writes into a priority queue is what later searches by value find.
TEST_F(DebugProtocolTest, PriorityValuesWrittenAreFoundByValue) {
  int32_t id = DS_PriorityCreate();
  CDS_Priority* q = DS_PriorityAt(id);
  for (double d : {1.0, 2.0, 3.0}) {
    SValue v = builtintest::Real(d), p = builtintest::Real(d * 10);
    q->Add(&v, &p);
  }
  SValue one = builtintest::Real(1), nine = builtintest::Real(9);
  // Looks the value up once before the write, so that the later searches must notice a change made
  // after a search.
  ASSERT_NE(q->FindPriority(&one), nullptr);
  EXPECT_EQ(SetElement(4, id, 0, 0, 9), 1u);
  EXPECT_EQ(SetElement(4, id, 3, 0, 9), 0u);
  EXPECT_EQ(q->FindPriority(&one), nullptr);
  ASSERT_NE(q->FindPriority(&nine), nullptr);
  // Only the value went from 1 to 9; the element keeps its priority of 10.
  EXPECT_EQ(q->FindPriority(&nine)->value.real, 10.0);
}

TEST_F(DebugProtocolTest, BufferPagesAreClampedToTheBuffer) {
  int32_t id = Buffer_Create(2500, 1, 1);
  DebugWriter data;
  data.S32(2);
  data.S32(id);
  // Page 7 lies beyond the 2500 bytes, so the last page is sent in its place: it starts at 2048
  // and has 2500 - 2048 = 452 bytes.
  data.U32(7);
  data.S32(id + 100);
  data.U32(0);
  Reply r = Answer(PayloadRequest(DEBUG_GET_BUFFERS, data), DEBUG_GET_BUFFERS);
  EXPECT_EQ(r.S32(), 2);
  EXPECT_EQ(r.S32(), id);
  EXPECT_EQ(r.U32(), 2500u);
  r.Skip(12);
  EXPECT_EQ(r.U32(), 2048u);
  EXPECT_EQ(r.U32(), 452u);
  r.Skip(452);
  EXPECT_EQ(r.S32(), id + 100);
  // An unknown buffer has this mark for its size and no further fields, so the reply ends here.
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST_F(DebugProtocolTest, BreakpointsTakeOnlyInstructionsOfLiveCode) {
  CCode* code = CCode::ConstructFromText("x = 1;\ny = 2;", false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  uint64_t base = Debug_CodeAddress(code);
  ASSERT_NE(base, 0u);
  auto setBreakpoints = [&](std::vector<std::pair<uint64_t, uint32_t>> entries) {
    DebugWriter data;
    data.U32(static_cast<uint32_t>(entries.size()));
    for (auto [address, on] : entries) {
      data.U64(address);
      data.U32(on);
    }
    gReplies.clear();
    Send(PayloadRequest(DEBUG_SET_BREAKPOINTS, data));
    EXPECT_TRUE(gReplies.empty());
  };
  // None of these is an instruction of the code: zero, an address between two instruction words,
  // one before the start, the first byte past the end, and the highest address.
  setBreakpoints({{0, 1}, {base + 2, 1}, {base - 4, 1}, {base + static_cast<uint64_t>(code->bytecode->size), 1},
                  {0xFFFFFFFFFFFFFFFFull, 1}});
  EXPECT_EQ(VM_BreakpointCount(), 0);
  // Switching off an address that has no breakpoint does nothing, so only the one at the start
  // counts.
  setBreakpoints({{base, 1}, {base + 8, 0}});
  EXPECT_EQ(VM_BreakpointCount(), 1);
  setBreakpoints({{base, 0}});
  EXPECT_EQ(VM_BreakpointCount(), 0);
  delete code;
  int32_t offset = -1;
  // An address kept by the client must no longer lead to the freed code.
  EXPECT_EQ(Debug_FindCode(base, &offset), nullptr);  // gone with its code
}

TEST_F(DebugProtocolTest, ExpressionsAreCheckedRunAndAnsweredInOrder) {
  // Writes one expression: its id and text, the size of its code in bytes and the code words, then
  // its own strings and the offsets of the words that refer to them.
  auto expression = [](DebugWriter* data, uint32_t id, std::vector<uint32_t> words, std::vector<const char*> strings,
                       std::vector<uint32_t> stringOffsets) {
    data->U32(id);
    data->String("text");
    data->U32(static_cast<uint32_t>(words.size() * 4));
    for (uint32_t w : words) data->U32(w);
    data->U32(0);
    data->U32(0);
    data->U32(static_cast<uint32_t>(strings.size()));
    for (const char* s : strings) data->String(s);
    data->U32(static_cast<uint32_t>(stringOffsets.size()));
    for (uint32_t o : stringOffsets) data->U32(o);
  };
  using bytecodetest::W;
  DebugWriter data;
  data.U32(4);
  // Pushes 5 and 2 and adds them as integers; the answer is sent as a real.
  expression(&data, 11, {W(VM_PUSH, VM_TYPE_NONE, 0, 5), W(VM_PUSH, VM_TYPE_NONE, 0, 2), W(VM_ADD, VM_TYPE_INT, VM_TYPE_INT)},
             {}, {});
  // A branch out of the block is refused before anything runs.
  expression(&data, 12, {VM_BranchWord(VM_B, 100)}, {}, {});
  // A division by zero is a run-time error.
  expression(&data, 13, {W(VM_PUSH, VM_TYPE_NONE, 0, 1), W(VM_PUSH, VM_TYPE_NONE, 0, 0), W(VM_DIV, VM_TYPE_INT, VM_TYPE_INT)},
             {}, {});
  // A string fixup makes the word before the offset a push of the expression's own string.
  expression(&data, 14, {0, 1}, {"first", "second"}, {4});
  Reply r = Answer(PayloadRequest(DEBUG_EVALUATE_EXPRESSIONS, data), DEBUG_EVALUATE_EXPRESSIONS);
  EXPECT_EQ(r.U32(), 4u);
  EXPECT_EQ(r.U32(), 11u);
  EXPECT_EQ(r.Value(), "real 7");
  EXPECT_EQ(r.U32(), 12u);
  // A failed expression still gets its id and a text, and the ones after it are run, so the client
  // can match all four answers.
  EXPECT_EQ(r.Value(), "string Unable to evaluate");
  EXPECT_EQ(r.U32(), 13u);
  EXPECT_EQ(r.Value(), "string Unable to evaluate");
  EXPECT_EQ(r.U32(), 14u);
  EXPECT_EQ(r.Value(), "string second");
  EXPECT_EQ(r.Remaining(), 0u);
}

}  // namespace

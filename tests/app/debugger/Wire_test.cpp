// The field encodings of the debugger's wire and the disassembler's listing and source positions.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "DebuggerTestSupport.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Bytecode.h"
#include "engine/debug/Debug_Disassemble.h"
#include "engine/core/Platform/MemoryManager.h"

using debuggertest::Reply;

namespace {

// Gathers everything printed through it into one string, so a whole listing can be compared
// exactly.
class StringConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    // A single Output call keeps at most 1023 characters; vsnprintf cuts the rest, so an expected
    // line must stay shorter than that.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;
};

// The offset counts bytes, not words: 32 selects words[8]. A negative offset lists the whole
// block.
std::string listing(std::vector<uint32_t> words, int32_t offset = -1) {
  VMBuffer block(words.data(), static_cast<int32_t>(words.size() * 4), false);
  StringConsole console;
  if (offset >= 0)
    VM_Disassemble(&block, offset, &console);
  else
    VM_DisassembleAll(&block, &console);
  return console.text;
}

}  // namespace

TEST(DebugWire, ValuesAreTheirKindWordThenTheirPayload) {
  SValue text{};
  Value_SetString(&text, "hi");
  SValue real{};
  real.value.real = 2.5;
  SValue i32{};
  i32.kind = KIND_INT32;
  i32.value.i32 = -3;
  SValue undefined{};
  undefined.kind = KIND_UNDEFINED;
  SValue flagged{};
  flagged.kind = KIND_REAL | VALUE_FLAG_DS_LIST;
  flagged.value.real = 4;
  DebugWriter w;
  for (SValue* v : {&real, &text, &i32, &undefined, &flagged}) Debug_WriteValue(v, &w);
  // The string is released before anything is read back, so the written bytes must hold the
  // characters themselves.
  Value_Free(&text);
  // 4+8, 4+4+3, 4+4, 4, 4+8
  EXPECT_EQ(w.Size(), 12u + 11u + 8u + 4u + 12u);
  Reply r(w.bytes);
  EXPECT_EQ(r.Value(), "real 2.5");
  EXPECT_EQ(r.Value(), "string hi");
  EXPECT_EQ(r.Value(), "int32 -3");
  EXPECT_EQ(r.Value(), "undefined");
  // Read field by field rather than with Value(), to compare the raw kind word with its flag bit
  // still set.
  EXPECT_EQ(r.U32(), KIND_REAL | VALUE_FLAG_DS_LIST);  // flags go out as stored
  EXPECT_EQ(r.F64(), 4.0);
}

TEST(DebugWire, StringsPaddingAndReadsPastTheEnd) {
  DebugWriter w;
  w.String(nullptr);
  Debug_WriteBytesPadded(&w, reinterpret_cast<const uint8_t*>("abcde"), 5);
  Debug_WriteBytesPadded(&w, reinterpret_cast<const uint8_t*>("abcdefgh"), 8);
  // A null string goes out as "<null>" with its terminator, 7 bytes after the count. Five bytes
  // are padded to 8, while 8 are already a multiple of four and gain nothing.
  EXPECT_EQ(w.Size(), 4u + 7u + 4u + 8u + 4u + 8u);
  Reply r(w.bytes);
  EXPECT_EQ(r.String(), "<null>");
  EXPECT_EQ(r.U32(), 5u);
  r.Skip(8);
  EXPECT_EQ(r.U32(), 8u);
  r.Skip(8);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Overrun());
  // Reaching the end exactly is no overrun; the next read gives 0 and sets the mark.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.Overrun());

  // A string count beyond the bytes takes what is there; a count of 0 is the empty text.
  const uint8_t longCount[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
  DebugReader in(longCount, sizeof longCount);
  EXPECT_STREQ(in.String().data(), "ab");
  EXPECT_TRUE(in.Overrun());
  const uint8_t zero[] = {0, 0, 0, 0};
  DebugReader empty(zero, sizeof zero);
  EXPECT_STREQ(empty.String().data(), "");
}

TEST(DebugDisassemble, InstructionsPrintTheirBytesNameSuffixesAndOperand) {
  // The hex column shows bytes in memory order: the word 0xC0020000 prints as 000002c0, and the
  // operand 42 as 2a000000.
  EXPECT_EQ(listing({VM_Word(VM_PUSH, VM_TYPE_INT, 0, 0), 42}),
            "00000000 : 000002c02a000000         push.i    42\n");
  // A branch at 32 whose distance is -1 word.
  std::vector<uint32_t> words(9, VM_Word(VM_RET, VM_TYPE_VARIABLE, 0, 0));
  words[8] = VM_BranchWord(VM_B, -1);
  // The distance is relative to the branch itself: 32 - 1 * 4 = 28, printed as 0x1c.
  EXPECT_EQ(listing(words, 32), "00000020 : ffffffb7                 b         0x0000001c\n");
  EXPECT_EQ(listing({VM_Word(VM_ADD, VM_TYPE_INT, VM_TYPE_VARIABLE, 0)}),
            "00000000 : 00005208                 add.i.v   \n");
  // This operand sits in the low 16 bits of the instruction, so no second word follows.
  EXPECT_EQ(listing({VM_Word(VM_PUSH, VM_TYPE_NONE, 0, 7)}), "00000000 : 07000fc0                 push.e    7\n");
  EXPECT_EQ(listing({VM_Word(VM_PUSH, VM_TYPE_BOOL, 0, 0), 1}),
            "00000000 : 000004c001000000         push.b    true\n");
  // Unknown opcodes are sized and shaped by their bits: 0x2a has the branch bit.
  EXPECT_EQ(listing({0x2A000000u}), "00000000 : 0000002a                 unknown   0x00000000\n");
  // An operand cut off by the end of the block is not read.
  EXPECT_EQ(listing({VM_Word(VM_PUSH, VM_TYPE_DOUBLE, 0, 0), 0}), "00000000 : 000000c000000000         push.d    \n");
  EXPECT_STREQ(VM_TypeSuffix(7), "");
  EXPECT_STREQ(VM_OpcodeName(255), "break");
}

TEST(DebugDisassemble, SourceLinesAndLineNumbers) {
  // Pairs of code offset and source position. The lookup returns the last pair starting at or
  // before the offset, so 12 finds the pair at 8.
  uint32_t table[] = {0, 0, 8, 9, 16, 1000};
  VMBuffer debug(table, sizeof table, false);
  EXPECT_EQ(Code_FindDebugLine(&debug, 4), &table[0]);
  EXPECT_EQ(Code_FindDebugLine(&debug, 12), &table[2]);
  EXPECT_EQ(Code_FindDebugLine(nullptr, 12), nullptr);
  uint32_t late[] = {8, 0};
  VMBuffer lateTable(late, sizeof late, false);
  // Offset 4 lies before the first pair, so there is no match.
  EXPECT_EQ(Code_FindDebugLine(&lateTable, 4), nullptr);

  const char* crlf = "a = 1;\r\nb = 2;\r\nc = 3;";
  // Position 8 is the "b", after six characters and CR LF; the returned line leaves out its own
  // line ending.
  uint32_t second[] = {0, 8};
  EXPECT_STREQ(Code_GetSourceLine(second, crlf), "b = 2;");
  EXPECT_STREQ(Code_GetSourceLine(nullptr, crlf), "<unknown source line>");
  uint32_t beyond[] = {0, 1000};
  // A position past the end of the text falls on the last line.
  EXPECT_STREQ(Code_GetSourceLine(beyond, crlf), "c = 3;");

  const char* text = "one\n#line S 10\nthree\nfour";
  // Position 21 is the start of "four". The directive numbers the line after it 10, so "three" is
  // 10 and "four" is 11.
  uint32_t fourth[] = {0, 21};
  uint32_t first[] = {0, 1};
  char* file = nullptr;
  EXPECT_EQ(Code_GetLineNumber(fourth, text, &file), 11);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "S");
  // The returned file name is the caller's to free.
  MEM_FREE(file);
  // The pointer still holds the freed name, so the null below proves the call resets it when no
  // directive comes before the position.
  EXPECT_EQ(Code_GetLineNumber(first, text, &file), 1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Code_GetLineNumber(beyond, text, nullptr), 11);
  EXPECT_EQ(Code_GetLineNumber(nullptr, text, nullptr), -1);
}

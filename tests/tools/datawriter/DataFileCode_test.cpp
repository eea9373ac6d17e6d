// Code fields as source text or code indices, CODE entries, and the VARI/FUNC occurrence chains.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tools/datawriter/DataFileTestReader.h"

namespace {

// Checks how code gets into the data file in its two modes: as source text in string fields, or as
// indices into bytecode entries. text() and index() build the two forms of a code field, and
// codeCarrier() puts one into each kind of resource that can hold code, so both modes run over the
// same game. stepAction() finds the action record behind an object's event. For bytecode,
// patchChain() walks the linked occurrences of a variable or function and overwrites their
// operands, after which the bytes must be read again.
CodeDesc text(const std::string& t) { return CodeDesc{t, -1}; }
// An index of -1 stands for no code and is written as it is.
CodeDesc index(int32_t i) { return CodeDesc{"", i}; }

// A game whose script 0, object event, moment, room and instance each carry one code.
GameDescription codeCarrier(const CodeDesc& script, const CodeDesc& event, const CodeDesc& moment,
                            const CodeDesc& roomCode, const CodeDesc& instanceCode) {
  GameDescription g;
  g.scripts.push_back(ScriptDesc{"scr_a", script});
  ObjectDesc obj;
  obj.name = "obj_a";
  // Type 3, number 0: stepAction looks for exactly this event, so the two must change together.
  obj.events.push_back(EventDesc{3, 0, event});
  g.objects.push_back(obj);
  TimelineDesc tl;
  tl.name = "tl_a";
  tl.moments.push_back(MomentDesc{5, moment});
  g.timelines.push_back(tl);
  RoomDesc room;
  room.name = "rm_a";
  room.creationCode = roomCode;
  room.instances.push_back(InstanceDesc{});
  room.instances[0].creationCode = instanceCode;
  g.rooms.push_back(room);
  return g;
}

// The first action record of the step event (type 3) of object 0.
uint32_t stepAction(const DataFileTestReader& f, uint32_t* actionCount, uint32_t* nextAfterEntry) {
  uint32_t obj = f.ChunkList("OBJT")[0];
  uint32_t events = obj + 80;  // format 13 record, no shape points
  // The object holds one list for each of twelve event types, present even when a type has no
  // events.
  EXPECT_EQ(f.U32(events), 12u);
  // The offsets of the type lists start behind the count, so type 3 is the fourth of them, at
  // events + 16.
  std::vector<uint32_t> step = f.List(f.Offset(events + 4 + 3 * 4));
  EXPECT_EQ(step.size(), 1u);
  // An empty list has already failed the size check; address 0 merely avoids indexing an empty
  // vector.
  uint32_t entry = step.empty() ? 0 : step[0];
  EXPECT_EQ(f.U32(entry), 0u) << "event number";
  *actionCount = f.U32(entry + 4);
  *nextAfterEntry = entry + 12;
  return f.Offset(entry + 8);
}

// Source-text mode is the default, as codeMode is not set here. Each field gets a different text,
// so a text that ends up in the wrong resource shows.
TEST(DataFileCode, TextModeFieldsPointAtSourceTexts) {
  GameDescription g = codeCarrier(text("return 1;"), text("x += 1;"), text("y = 2;"), text("global.a = 0;"), text(""));
  DataFileTestReader f = WriteAndRead(g);
  EXPECT_EQ(f.String(f.ChunkList("SCPT")[0] + 4), "return 1;");
  uint32_t count = 0, after = 0;
  uint32_t action = stepAction(f, &count, &after);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(action, after) << "the action record follows its list";
  EXPECT_EQ(f.String(action + 60), "x += 1;");
  EXPECT_EQ(f.I32(action + 32), 0) << "no code index in source-text data";
  uint32_t tl = f.ChunkList("TMLN")[0];
  EXPECT_EQ(f.U32(tl + 4), 1u);
  EXPECT_EQ(f.I32(tl + 8), 5);
  // A moment is a step number and an offset to an event, which itself is an action count followed
  // by action offsets. That is one level less than for objects, which also have lists by type.
  uint32_t momentEvent = f.Offset(tl + 12);
  EXPECT_EQ(f.U32(momentEvent), 1u);
  EXPECT_EQ(f.String(f.Offset(momentEvent + 4) + 60), "y = 2;");
  uint32_t room = f.ChunkList("ROOM")[0];
  EXPECT_EQ(f.String(room + 32), "global.a = 0;");
  uint32_t inst = f.List(f.Offset(room + 48))[0];
  EXPECT_EQ(f.U32(inst + 16), 0u) << "an empty code text is written as none";
  EXPECT_EQ(f.Chunk("CODE").size, 0u) << "source-text data carries no CODE entries";
}

// Different numbers in each field make a mix-up visible. No code entries exist, so the indices are
// written without being checked against CODE.
TEST(DataFileCode, IndexModeFieldsHoldCodeIndicesAndShortActions) {
  GameDescription g = codeCarrier(index(0), index(7), index(9), index(-1), index(12));
  g.codeMode = CodeMode::Index;
  g.scripts.push_back(ScriptDesc{"scr_none", index(-1)});
  DataFileTestReader f = WriteAndRead(g);
  EXPECT_EQ(f.I32(f.ChunkList("SCPT")[0] + 4), 0);
  EXPECT_EQ(f.I32(f.ChunkList("SCPT")[1] + 4), -1);
  uint32_t count = 0, after = 0;
  uint32_t action = stepAction(f, &count, &after);
  EXPECT_EQ(f.I32(action + 32), 7);
  uint32_t tl = f.ChunkList("TMLN")[0];
  uint32_t momentAction = f.Offset(f.Offset(tl + 12) + 4);
  EXPECT_EQ(f.I32(momentAction + 32), 9);
  uint32_t room = f.ChunkList("ROOM")[0];
  EXPECT_EQ(f.I32(room + 32), -1);
  EXPECT_EQ(f.I32(f.List(f.Offset(room + 48))[0] + 16), 12);
  // Action records of index data are 14 words: the next type list of the object follows at once.
  uint32_t obj = f.ChunkList("OBJT")[0];
  uint32_t typeAfterStep = f.Offset(obj + 80 + 4 + 4 * 4);
  // 14 words are 56 bytes, so the record ends before +60, where source-text data has its string
  // field.
  EXPECT_EQ(typeAfterStep, action + 56);
  for (const char* empty : {"CODE", "VARI", "FUNC"}) EXPECT_EQ(f.Chunk(empty).size, 0u) << empty;
}

// Follows a chain as the loader does: count times, patching each operand word with the id.
std::vector<uint32_t> patchChain(std::vector<uint8_t>& bytes, uint32_t first, uint32_t count, uint32_t id,
                                 bool variable) {
  std::vector<uint32_t> visited;
  uint32_t addr = first;
  // The bound keeps the operand word, the second word of the instruction, inside the buffer if a
  // chain leads astray; the caller then sees too few addresses.
  for (uint32_t k = 0; k < count && addr + 8 <= bytes.size(); ++k) {
    visited.push_back(addr);
    uint32_t word;
    std::memcpy(&word, &bytes[addr + 4], 4);
    // A variable operand keeps flags in its top three bits and a signed 29-bit distance below.
    // Shifting left drops the flags and shifting back restores the sign: 0x9FFFFFF8 gives -8. A
    // function operand is all distance.
    int32_t distance = variable ? static_cast<int32_t>(word << 3) >> 3 : static_cast<int32_t>(word);
    uint32_t patched = variable ? (word & 0xE0000000u) | id : id;
    // The distance was taken from the word above, before this write destroys it.
    std::memcpy(&bytes[addr + 4], &patched, 4);
    // Distances run from one instruction to the next, not from operand to operand, and may be
    // negative.
    addr += distance;
  }
  return visited;
}

TEST(DataFileCode, CodeEntriesAndReferenceChainsPatchEveryOccurrence) {
  GameDescription g;
  g.codeMode = CodeMode::Index;
  // push.v with operand words whose top bits (array and target flags) must survive the chain.
  g.codeEntries = {{"code_first", {0xC0050000u, 0xA0000000u, 0x9F000000u, 0xC0050000u, 0xE0000000u}},
                   {"code_second", {0xDA020000u, 0u, 0xC0050000u, 0x80000000u, 0xDA000000u, 0u}}};
  // Each occurrence is a code entry and a byte offset to the instruction. The order given is the
  // order of the chain, so this one starts in the second entry and jumps back to the first, which
  // needs a negative distance.
  g.variables = {{"hp", {{1, 8}, {0, 0}, {0, 12}}}, {"unused", {}}};
  g.functions = {{"show", {{1, 0}, {1, 16}}}};
  g.strings = {"s0"};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
  DataFileTestReader f(bytes);
  std::vector<uint32_t> entries = f.ChunkList("CODE");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(f.String(entries[0]), "code_first");
  EXPECT_EQ(f.U32(entries[0] + 4), 20u);
  EXPECT_EQ(f.U32(entries[0] + 8), 0xC0050000u);
  EXPECT_EQ(f.U32(entries[1] + 4), 24u);
  // A CODE entry is a name and a byte length, with the instructions from +8 on.
  uint32_t code0 = entries[0] + 8, code1 = entries[1] + 8;

  const TestChunk& vari = f.Chunk("VARI");
  // Two records of three words each: name, number of occurrences, address of the first.
  ASSERT_EQ(vari.size, 24u);
  EXPECT_EQ(f.String(vari.payload), "hp");
  EXPECT_EQ(f.U32(vari.payload + 4), 3u);
  EXPECT_EQ(f.U32(vari.payload + 8), code1 + 8) << "the first occurrence is the first one given";
  EXPECT_EQ(f.U32(vari.payload + 16), 0u);
  EXPECT_EQ(f.U32(vari.payload + 20), 0u) << "no occurrences: no address";
  std::vector<uint32_t> seen = patchChain(bytes, f.U32(vari.payload + 8), 3, 100123, true);
  EXPECT_EQ(seen, (std::vector<uint32_t>{code1 + 8, code0, code0 + 12}));
  // Patching changes only operand words, so the VARI and FUNC records can still be read through f;
  // the patched operands are read through a new reader.
  DataFileTestReader patched(bytes);
  // The flags 0x80000000 survive beside the new id.
  EXPECT_EQ(patched.U32(code1 + 12), 0x80000000u | 100123);
  EXPECT_EQ(patched.U32(code0 + 4), 0xA0000000u | 100123);
  EXPECT_EQ(patched.U32(code0 + 16), 0xE0000000u | 100123);

  const TestChunk& func = f.Chunk("FUNC");
  ASSERT_EQ(func.size, 12u);
  seen = patchChain(bytes, f.U32(func.payload + 8), f.U32(func.payload + 4), 42, false);
  EXPECT_EQ(seen, (std::vector<uint32_t>{code1, code1 + 16}));
  DataFileTestReader called(bytes);
  EXPECT_EQ(called.U32(code1 + 4), 42u);
  EXPECT_EQ(called.U32(code1 + 20), 42u);
  EXPECT_EQ(called.StringList()[0], "s0") << "bytecode string indices start with the given strings";
}

// Starts from one valid 16-byte entry with a variable operand at byte 4 and a function operand at
// byte 12; each case then spoils a single thing.
TEST(DataFileCode, RefusesInconsistentCode) {
  const struct {
    const char* what;
    std::function<void(GameDescription&)> change;
    const char* message;
  } cases[] = {
      {"entries in text mode", [](GameDescription& g) { g.codeMode = CodeMode::Text; }, "code indices"},
      {"occurrence past the entry", [](GameDescription& g) { g.variables[0].occurrences[0].offset = 12; }, "operand"},
      {"unaligned occurrence", [](GameDescription& g) { g.variables[0].occurrences[0].offset = 2; }, "operand"},
      {"unknown code entry", [](GameDescription& g) { g.functions[0].occurrences[0].code = 3; }, "no code entry"},
      {"operand used twice", [](GameDescription& g) { g.functions[0].occurrences[0] = {0, 0}; }, "twice"},
  };
  for (const auto& c : cases) {
    GameDescription g;
    g.codeMode = CodeMode::Index;
    g.codeEntries = {{"a", {0xC0050000u, 0xA0000000u, 0xDA000000u, 0u}}};
    g.variables = {{"v", {{0, 0}}}};
    g.functions = {{"f", {{0, 8}}}};
    c.change(g);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(DataFile_Write(g, &bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace

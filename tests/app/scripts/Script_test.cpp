/*
 * Checks how scripts are loaded, bound to code and run, and above all what happens to the sixteen
 * global argument slots around a call. Two native functions, probe and recurse, copy the slots
 * they see into the shared gSeen, which the tests then compare with expected rows. The fixture
 * sets the compiled table, loads a game and its script chunk; a test then calls Script_Prepare to
 * bind scripts to their code before it runs them. The last tests replace that game with
 * source-text scripts to cover failing runs and the older stream format.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/core/Files/Stream.h"
#include "run/code/CodeTestSupport.h"

namespace {

using namespace codetest;

// What one run of a native script saw of the argument slots.
struct Seen {
  int argc = -1;
  std::vector<double> reals;  // the 16 slots as reals (strings read as -1)
};
// Filled by the native scripts in the order they run and emptied by SetUp, so an index into it is
// the position of a record within one test.
std::vector<Seen> gSeen;

// Copies the slots, since they change again when the call returns. The -1 for a non-real value is
// unambiguous because no test here passes -1 as an argument.
std::vector<double> slotsAsReals() {
  std::vector<double> out;
  for (int i = 0; i < kArgumentSlots; ++i) {
    const SValue& v = Code_Arguments()[i];
    out.push_back(Value_Kind(&v) == KIND_REAL ? v.value.real : -1);
  }
  return out;
}

// The script must receive the global slot pointers themselves, not a separate array. The result is
// the argument count, so a caller can check that it arrived.
SValue* probe(CInstance*, CInstance*, SValue* result, int argc, SValue** args) {
  EXPECT_EQ(args, Code_ArgumentPointers());
  gSeen.push_back({argc, slotsAsReals()});
  Value_SetReal(result, argc);
  return result;
}

// argument0 = depth: records its slots, calls itself with depth - 1, records them again.
SValue* recurse(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  double depth = args[0]->value.real;
  gSeen.push_back({argc, slotsAsReals()});
  if (depth > 0) {
    SValue next[2] = {};
    Value_SetReal(&next[0], depth - 1);
    // Gives each level a second argument of its own: depth 2 calls with (1, 20) and depth 1 calls
    // with (0, 10).
    Value_SetReal(&next[1], depth * 10);
    SArgumentList list{2, next};
    SValue inner{};
    // Script index 2 is this same function in the fixture's game.
    Script_Execute(2, self, other, 2, &inner, &list);
  }
  // Recorded after the nested call, so it shows whether that call put this level's arguments back.
  gSeen.push_back({argc, slotsAsReals()});
  return result;
}

class Scripts : public CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    gSeen.clear();
    // The code index in each script description picks an entry here: scr_probe uses 0 and scr_rec
    // uses 1. The empty script slot between them makes the script index of scr_rec, 2, differ from
    // its code index.
    entries = {Code_ScriptEntry("ksc_Script_scr_probe", probe), Code_ScriptEntry("ksc_Script_scr_rec", recurse)};
    Code_SetCompiledTable(entries.data(), static_cast<int32_t>(entries.size()));
    GameDescription game;
    game.codeMode = CodeMode::Index;
    game.scripts = {ScriptDesc{"scr_probe", {"", 0}}, std::nullopt, ScriptDesc{"scr_rec", {"", 1}}};
    ASSERT_TRUE(LoadGame(game));
    ASSERT_TRUE(Script_Load(Loader_Chunk("SCPT")));
  }
  void TearDown() override {
    // The slots are global and may still hold the caller's string, so they are released before the
    // next test.
    Code_FreeArguments();
    Code_SetArgumentCount(0);
    CodeTest::TearDown();
  }
  // Kept as a member because prepared scripts point into this array; it has to stay alive and
  // unmoved while they are used.
  std::vector<SCompiledCode> entries;
};

// Sets the slots as a calling script with values 1..n (slot 0 a string) would have them.
void callerSlots(int n) {
  // Clears what an earlier call left behind. callerSlots(5) then gives the text in slot 0 and the
  // numbers 1 to 4 in slots 1 to 4, with the rest at 0.
  Code_FreeArguments();
  Value_SetString(&Code_Arguments()[0], "caller text");
  for (int i = 1; i < n; ++i) Value_SetReal(&Code_Arguments()[i], i);
}

TEST_F(Scripts, TableFromTheScriptChunk) {
  // The empty slot counts too, so a valid index below the count may still name no script.
  EXPECT_EQ(Script_Count(), 3);
  EXPECT_TRUE(Script_Exists(0));
  EXPECT_FALSE(Script_Exists(1)) << "an empty slot";
  EXPECT_FALSE(Script_Exists(3));
  EXPECT_STREQ(Script_GetName(2), "scr_rec");
  EXPECT_STREQ(Script_GetName(-1), "<undefined>");
  EXPECT_STREQ(Script_GetName(1), "<undefined>");
  EXPECT_EQ(Script_Find("scr_rec"), 2);
  EXPECT_EQ(Script_Find("SCR_REC"), -1);
  EXPECT_EQ(Script_Find(nullptr), -1);
  ASSERT_NE(Script_Get(0), nullptr);
  EXPECT_EQ(Script_Get(1), nullptr);
  EXPECT_EQ(Script_Get(0)->codeIndex, 0);
  EXPECT_STREQ(Script_Get(0)->GetText(), "") << "native mode keeps no source text";
}

TEST_F(Scripts, FewerArgumentsThanTheCallerHad) {
  ASSERT_TRUE(Script_Prepare());
  // A native script is bound to its table entry and gets no code object.
  EXPECT_EQ(Script_Get(0)->compiledEntry, &entries[0]);
  EXPECT_EQ(Script_Get(0)->GetCode(), nullptr);
  callerSlots(5);
  Code_SetArgumentCount(5);
  SValue args[2] = {};
  Value_SetReal(&args[0], 100);
  Value_SetString(&args[1], "given");
  SArgumentList list{2, args};
  SValue result{};
  ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 2, &result, &list));
  EXPECT_EQ(result.value.real, 2);
  ASSERT_EQ(gSeen.size(), 1u);
  // Slots 2 to 4 held 2, 3 and 4 for the caller. They must read 0 here, or the script would see
  // arguments it was not given.
  std::vector<double> inside(16, 0);
  inside[0] = 100;
  inside[1] = -1;
  EXPECT_EQ(gSeen[0].reals, inside) << "argument2 to argument15 read 0 inside the call";

  std::vector<double> after(16, 0);
  for (int i = 0; i < 5; ++i) after[i] = i == 0 ? -1 : i;
  EXPECT_EQ(slotsAsReals(), after) << "every slot holds the caller's value again";
  EXPECT_STREQ(Code_Arguments()[0].value.text, "caller text");
  EXPECT_EQ(Code_GetArgumentCount(), 5) << "Script_Execute leaves the argument count alone";
  // The argument string still belongs to the test after the call, so the test frees it.
  Value_Free(&args[1]);
}

TEST_F(Scripts, RecursionSeesItsOwnArgumentsAtEachLevel) {
  ASSERT_TRUE(Script_Prepare());
  SValue args[2] = {};
  Value_SetReal(&args[0], 2);
  Value_SetReal(&args[1], 7);
  SArgumentList list{2, args};
  SValue result{};
  ASSERT_TRUE(Script_Execute(2, nullptr, nullptr, 2, &result, &list));
  // Three levels, 2, 1 and 0, with one record on entry and one on exit each.
  ASSERT_EQ(gSeen.size(), 6u);
  auto level = [](double a0, double a1) {
    std::vector<double> v(16, 0);
    v[0] = a0;
    v[1] = a1;
    return v;
  };
  // Entering levels 2, 1, 0, then leaving 0, 1, 2: each level sees its own arguments both times.
  EXPECT_EQ(gSeen[0].reals, level(2, 7));
  EXPECT_EQ(gSeen[1].reals, level(1, 20));
  EXPECT_EQ(gSeen[2].reals, level(0, 10));
  EXPECT_EQ(gSeen[3].reals, level(0, 10));
  EXPECT_EQ(gSeen[4].reals, level(1, 20));
  EXPECT_EQ(gSeen[5].reals, level(2, 7));
  EXPECT_EQ(slotsAsReals(), std::vector<double>(16, 0));
}

// The argument list points at the very slots the call is about to fill. If they were cleared
// before the values were taken over, the script would read zeros.
TEST_F(Scripts, ArgumentsMayBeTheSlotsThemselves) {
  ASSERT_TRUE(Script_Prepare());
  callerSlots(3);
  SArgumentList list{3, Code_Arguments()};
  SValue result{};
  ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 3, &result, &list));
  std::vector<double> expected(16, 0);
  expected[0] = -1;
  expected[1] = 1;
  expected[2] = 2;
  EXPECT_EQ(gSeen.at(0).reals, expected);
  EXPECT_EQ(slotsAsReals(), expected);
}

TEST_F(Scripts, AtMostSixteenArgumentsArePassed) {
  ASSERT_TRUE(Script_Prepare());
  std::vector<SValue> args(17);
  SArgumentList list{17, args.data()};
  SValue result{};
  callerSlots(2);
  // Refused before the script starts: nothing is recorded and the caller's slots stay as they
  // were.
  EXPECT_FALSE(Script_Execute(0, nullptr, nullptr, 17, &result, &list));
  EXPECT_TRUE(gSeen.empty());
  EXPECT_TRUE(Error_Flag());
  EXPECT_STREQ(Error_LastText(), "In script scr_probe:\n17 arguments given, but at most 16 are passed.");
  EXPECT_STREQ(Code_Arguments()[0].value.text, "caller text");

  Error_FreeState();
  // The same list of 17 is accepted here, because the count passed to the call is 16.
  ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 16, &result, &list));
  EXPECT_EQ(gSeen.at(0).argc, 16);
  EXPECT_FALSE(Script_Execute(0, nullptr, nullptr, 1, &result, nullptr)) << "arguments missing";
}

// An empty slot, a negative index and the index just past the end all fail quietly, unlike a call
// with too many arguments, which sets the error flag.
TEST_F(Scripts, MissingScriptFailsWithoutMessage) {
  SValue result{};
  EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_FALSE(Script_Execute(-1, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_FALSE(Script_Execute(3, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_FALSE(Error_Flag());
  EXPECT_EQ(Error_LastText(), nullptr);
}

TEST_F(Scripts, CodeIndexOutsideTheTableFailsPreparation) {
  // With one entry the valid code indices end at 0, so scr_rec with index 1 cannot be bound. The
  // table is shortened before Script_Prepare because the binding happens there.
  Code_SetCompiledTable(entries.data(), 1);
  EXPECT_FALSE(Script_Prepare());
  EXPECT_TRUE(Error_FatalShown());
  EXPECT_STREQ(Error_LastShown(),
               "COMPILATION ERROR in Script: scr_rec\nCode index 1 is outside the compiled-code table.");
}

TEST_F(Scripts, FailedRunGivesErrorAndPrefixesTheMessage) {
  // Drops the fixture's scripts and compiled table so that the new game runs from source text; its
  // scripts carry code index -1.
  Script_FreeAll();
  Code_SetCompiledTable(nullptr, 0);
  GameDescription game;
  game.scripts = {ScriptDesc{"scr_text", {"x = 1", -1}}, ScriptDesc{"scr_empty", {"", -1}}};
  ASSERT_TRUE(LoadGame(game));
  ASSERT_TRUE(Script_Load(Loader_Chunk("SCPT")));
  EXPECT_STREQ(Script_Get(0)->GetText(), "x = 1");
  EXPECT_STREQ(Script_Get(1)->GetText(), "");

  // A code that never compiled fails on the tree executor.
  Runner_Settings().runtimeCodeOnBytecode = 0;
  CScript* script = Script_Get(0);
  // Builds the code object from the text without compiling it, which is the state this test needs
  // to make the run fail.
  script->code = CCode::ConstructFromText(script->GetText(), false);
  callerSlots(2);
  SValue result{};
  EXPECT_FALSE(Script_Execute(0, nullptr, nullptr, 0, &result, nullptr));
  ASSERT_EQ(Value_Kind(&result), KIND_STRING);
  EXPECT_STREQ(result.value.text, "ERROR");
  EXPECT_STREQ(Error_LastText(),
               "In script scr_text:\nError in code at line 1:\n   x = 1\n\nat position 1: Internal Error: Executing "
               "non-compiled code->");
  EXPECT_TRUE(Error_Flag());
  // The caller's slots come back after a failed run as well.
  EXPECT_STREQ(Code_Arguments()[0].value.text, "caller text");
  Value_Free(&result);

  // A script without text binds to an empty code and needs no compile.
  EXPECT_TRUE(Script_Get(1)->Compile());
  ASSERT_NE(Script_Get(1)->GetCode(), nullptr);
  EXPECT_TRUE(Script_Get(1)->GetCode()->fromText);
}

// Source-text data of the older format keeps each script's text as a scrambled stream; the text reads
// back (the same on every call) and runs, an empty text keeps no stream, and a stream block that runs past
// the data fails the load.
TEST_F(Scripts, TextsOfTheOlderStreamFormAreRestored) {
  Code_SetCompiledTable(nullptr, 0);
  // The two bytes \xc3\xa9 are one UTF-8 character, so the text also shows that bytes above 127
  // survive storing and reading.
  const std::string text = "return \"caf\xc3\xa9 \" + string(3 + 4);";
  for (const char* tag : {"GEN7", "GENL"}) {
    Script_FreeAll();
    GameDescription game;
    game.header.tag = tag;
    game.scripts = {ScriptDesc{"scr_old", {text, -1}}, ScriptDesc{"scr_empty", {"", -1}}};
    ASSERT_TRUE(LoadGame(game)) << tag;
    ASSERT_TRUE(Script_Load(Loader_Chunk("SCPT"))) << tag;
    CScript* old = Script_Get(0);
    ASSERT_NE(old->stream, nullptr) << tag;
    EXPECT_EQ(old->sourceText, nullptr);
    // Skips the first four bytes of the stream so that the stored bytes are compared with the text
    // position by position.
    std::string stored(reinterpret_cast<const char*>(old->stream->GetData()) + 4, text.size());
    EXPECT_NE(stored, text) << "the stream is kept as stored";
    EXPECT_EQ(std::string(old->GetText()), text) << tag;
    EXPECT_EQ(std::string(old->GetText()), text) << "a second read gives the same text";
    EXPECT_EQ(Script_Get(1)->stream, nullptr);
    EXPECT_STREQ(Script_Get(1)->GetText(), "");
  }
  // Runs the game left by the last pass of the loop, GENL. The sum 3 + 4 turns into the 7 at the
  // end of the result.
  ASSERT_TRUE(Script_Prepare()) << Error_LastText();
  SValue result{};
  ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 0, &result, nullptr)) << Error_LastText();
  ASSERT_EQ(Value_Kind(&result), KIND_STRING);
  EXPECT_STREQ(result.value.text, "caf\xc3\xa9 7");
  Value_Free(&result);

  GameDescription game;
  game.header.tag = "GEN7";
  game.scripts = {ScriptDesc{"scr_cut", {text, -1}}};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFile_Write(game, &bytes, &error)) << error;
  // Starts behind the 8 bytes that open the file and steps from chunk to chunk: a 4-byte tag, a
  // 4-byte length, then that many bytes.
  uint32_t scpt = 8;
  while (std::memcmp(&bytes[scpt], "SCPT", 4) != 0) scpt += 8 + *reinterpret_cast<uint32_t*>(&bytes[scpt + 4]);
  uint32_t record = *reinterpret_cast<uint32_t*>(&bytes[scpt + 12]);
  // Follows the script's record to its stream block. The first word of that block is then set to
  // the size of the whole file, so the block must run past the end of the data.
  uint32_t block = *reinterpret_cast<uint32_t*>(&bytes[record + 4]);
  *reinterpret_cast<uint32_t*>(&bytes[block]) = static_cast<uint32_t>(bytes.size());
  Script_FreeAll();
  // The header still loads; the damage shows when the chunks are read.
  ASSERT_TRUE(LoadHeader(bytes));
  EXPECT_FALSE(LoadData());
  EXPECT_NE(Loader_LastError().find("script stream"), std::string::npos) << Loader_LastError();
}

}  // namespace

/*
 * Exercises CCode objects from construction through naming, compiling and execution to deletion,
 * along with the registry, the code list, the table check and the freeing of syntax trees. What an
 * index binds to depends on what is in place at that moment, a native table, loaded bytecode
 * entries or neither, so tests set that up before constructing. Execution failures come back as
 * false, with the text in the shared error state. Tests delete the codes they construct
 * themselves, while codes made by Code_Add are left to Code_FreeList in the fixture's TearDown.
 */
#include <cstring>

#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/core/Platform/MemoryManager.h"
#include "run/code/CodeTestSupport.h"

namespace {

using namespace codetest;

class CodeObjects : public CodeTest {};

// Made-up addresses that point to no instance: they may be passed along and compared, but code
// reached from these tests must not read through them.
CInstance* const kSelf = reinterpret_cast<CInstance*>(0x1000);
CInstance* const kOther = reinterpret_cast<CInstance*>(0x2000);

TEST_F(CodeObjects, NativeModeBindsCodeIndexToTableEntryByPosition) {
  NativeTable table(100);
  // Names that do not match their index: binding never searches by name.
  table.names[67] = "ksc_Script_not_sixty_seven";
  // The entry keeps a bare pointer to the characters, taken when the table was built. Assigning a
  // longer name can move them, so the pointer has to be taken again.
  table.entries[67].name = table.names[67].c_str();
  table.Install();
  ASSERT_TRUE(Code_NativeMode());

  CCode* code = CCode::ConstructFromIndex(67, false);
  EXPECT_EQ(code->compiledEntry, &table.entries[67]);
  EXPECT_STREQ(code->name, "ksc_Script_not_sixty_seven");
  EXPECT_STREQ(code->source, "");
  EXPECT_TRUE(code->compiled);
  EXPECT_FALSE(code->fromText);
  EXPECT_EQ(code->kind, CODE_KIND_PROGRAM);
  EXPECT_EQ(code->bytecode, nullptr);

  // Index 2 lies among the first four entries, which have a recorder of their own. From index 4 on
  // the shared recorder would report -2 and not tell which entry ran.
  CCode* first = CCode::ConstructFromIndex(2, true);
  EXPECT_EQ(first->kind, CODE_KIND_EXPRESSION);
  SValue result{};
  Value_SetReal(&result, 9);
  EXPECT_TRUE(Code_Execute(kSelf, kOther, first, &result));
  EXPECT_EQ(NativeTable::lastCalled, 2);
  EXPECT_EQ(NativeTable::lastSelf, kSelf);
  EXPECT_EQ(NativeTable::lastOther, kOther);
  EXPECT_EQ(result.value.real, 9) << "a native event function leaves the result alone";
  delete first;
  delete code;
}

TEST_F(CodeObjects, IndexOutsideTheTableBindsNothing) {
  NativeTable table(3);
  table.Install();
  CCode* code = CCode::ConstructFromIndex(3, false);
  EXPECT_EQ(code->compiledEntry, nullptr);
  EXPECT_EQ(code->name, nullptr);
  NativeTable::lastCalled = -1;
  SValue result{};
  EXPECT_TRUE(Code_Execute(kSelf, kOther, code, &result));
  EXPECT_EQ(NativeTable::lastCalled, -1);
  delete code;
}

TEST_F(CodeObjects, RegistryHoldsCodesFromIndicesNewestFirst) {
  NativeTable table(4);
  table.Install();
  CCode* a = CCode::ConstructFromIndex(0, false);
  CCode* b = CCode::ConstructFromIndex(1, false);
  CCode* c = CCode::ConstructFromIndex(2, false);
  // Neither an index of -1 nor a text puts a code in the registry: five objects exist here, but
  // the count is 3.
  CCode* none = CCode::ConstructFromIndex(-1, false);
  CCode* text = CCode::ConstructFromText("x = 1", false);
  EXPECT_EQ(Code_RegistryCount(), 3);
  EXPECT_EQ(Code_RegistryHead(), c);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->next, a);
  delete b;
  EXPECT_EQ(Code_RegistryCount(), 2);
  EXPECT_EQ(c->next, a);
  delete none;
  delete text;
  delete c;
  delete a;
  EXPECT_EQ(Code_RegistryCount(), 0);
  EXPECT_EQ(Code_RegistryHead(), nullptr);
}

TEST_F(CodeObjects, CodeListGrowsByHalfStartingFromTheCodeCount) {
  NativeTable table(574);
  table.Install();
  EXPECT_EQ(Code_Count(), 574);
  std::vector<int32_t> capacities;
  for (int i = 0; i < 1300; ++i) {
    // Even positions ask for index -1 and take up a slot without a code. Odd ones wrap round the
    // table, so positions 1 and 575 both bind index 1.
    int32_t position = Code_Add(i % 2 == 0 ? -1 : i % 574, false);
    ASSERT_EQ(position, i);
    if (capacities.empty() || capacities.back() != Code_ListCapacity()) capacities.push_back(Code_ListCapacity());
  }
  // The first growth gives 574, the code count; then 574 * 1.5 = 861, 861 * 1.5 = 1291.5, which
  // becomes 1292, and 1292 * 1.5 = 1938. The 1300 additions are just enough to pass 1292 and force
  // the last step.
  EXPECT_EQ(capacities, (std::vector<int32_t>{574, 861, 1292, 1938}));
  EXPECT_EQ(Code_GetByIndex(0), nullptr) << "an empty slot";
  ASSERT_NE(Code_GetByIndex(1), nullptr);
  EXPECT_EQ(Code_GetByIndex(1)->compiledEntry, &table.entries[1]);
  EXPECT_EQ(Code_GetByIndex(-1), nullptr);
  EXPECT_EQ(Code_GetByIndex(1300), nullptr);
}

TEST_F(CodeObjects, CodeListOfSourceTextDataGrowsFromNothing) {
  // Source-text data has a code count of 0: the first growth still makes room.
  ASSERT_EQ(Code_Count(), 0);
  EXPECT_EQ(Code_Add(0, false), 0);
  EXPECT_EQ(Code_Add(0, true), 1);
  EXPECT_EQ(Code_Add(0, false), 2);
  ASSERT_NE(Code_GetByIndex(1), nullptr);
  EXPECT_TRUE(Code_GetByIndex(1)->fromText);
  EXPECT_EQ(Code_GetByIndex(1)->kind, CODE_KIND_EXPRESSION);
  EXPECT_STREQ(Code_GetByIndex(1)->source, "");
  EXPECT_GE(Code_ListCapacity(), 3);
}

TEST_F(CodeObjects, CompileNamesTheCodeWithUnderscoresForWhiteSpace) {
  NativeTable table(1);
  table.Install();
  CCode* code = CCode::ConstructFromIndex(0, false);
  // Code from an index is compiled already: the name is still taken, the compile refused.
  EXPECT_FALSE(code->Compile("Object.obj a.Step\t0\nx\ry\vz\fw"));
  EXPECT_STREQ(code->name, "Object.obj_a.Step_0_x_y_z_w");
  EXPECT_STREQ(Error_LastText(),
               "Error in code at line 1:\n   \n\nat position 1: Internal Error: Recompiling compiled code.");
  Error_ClearFlag();
  EXPECT_FALSE(code->Compile("short"));
  EXPECT_STREQ(code->name, "short");
  EXPECT_FALSE(code->Compile(nullptr));
  EXPECT_EQ(code->name, nullptr);
  EXPECT_TRUE(code->compiled);
  delete code;
}

TEST_F(CodeObjects, FailedCompileLeavesTheCodeUncompiled) {
  CCode* code = CCode::ConstructFromText("x = 1 #", false);
  EXPECT_FALSE(code->Compile("Script.s"));
  EXPECT_FALSE(code->compiled);
  EXPECT_TRUE(Error_Flag());
  ASSERT_NE(Error_LastText(), nullptr);
  // rfind with start 0 matches at the beginning or not at all, which makes it a prefix test; the
  // position number and the wording after it stay open.
  EXPECT_EQ(std::string(Error_LastText()).rfind("Error in code at line 1:\n   x = 1 #\n\nat position ", 0), 0u)
      << Error_LastText();
  delete code;
}

TEST_F(CodeObjects, EmptySourcesCompile) {
  CCode* program = CCode::ConstructFromText(" \n\t", false);
  EXPECT_TRUE(program->Compile("Object.o.Create.0"));
  EXPECT_TRUE(program->compiled);
  EXPECT_EQ(program->tree.kind, NODE_EMPTY_PROGRAM);
  EXPECT_EQ(program->bytecode, nullptr) << "an empty bytecode buffer is dropped";
  EXPECT_STREQ(program->text, " \n\t") << "a private copy of the source";
  EXPECT_NE(program->text, program->source);
  SValue result{};
  EXPECT_TRUE(Code_Execute(kSelf, kOther, program, &result));

  // An empty expression is the constant 0, so the code becomes a constant code.
  CCode* expression = CCode::ConstructFromText("", true);
  EXPECT_TRUE(expression->Compile("watch"));
  EXPECT_EQ(expression->kind, CODE_KIND_CONSTANT);
  Value_SetString(&result, "before");
  EXPECT_TRUE(Code_Execute(kSelf, kOther, expression, &result));
  ASSERT_EQ(Value_Kind(&result), KIND_REAL);
  EXPECT_EQ(result.value.real, 0);
  delete expression;
  delete program;
}

TEST_F(CodeObjects, ConstantCodeCopiesItsValueAndRunsNothing) {
  CCode* code = CCode::ConstructFromText("\"seven\"", true);
  // The kind and value are set by hand in place of a compile. The run still succeeds, since a
  // constant code needs neither tree nor bytecode.
  code->kind = CODE_KIND_CONSTANT;
  Value_SetString(&code->constant, "seven");
  SValue result{};
  Value_SetString(&result, "old");
  EXPECT_TRUE(Code_Execute(kSelf, kOther, code, &result));
  ASSERT_EQ(Value_Kind(&result), KIND_STRING);
  EXPECT_STREQ(result.value.text, "seven");
  Value_Free(&result);
  delete code;
}

TEST_F(CodeObjects, BackEndChoiceUnderOldExec) {
  NativeTable table(2);
  table.Install();
  Runner_Settings().runtimeCodeOnBytecode = 0;
  // Native functions still run under -oldexec.
  CCode* native = CCode::ConstructFromIndex(1, false);
  SValue result{};
  EXPECT_TRUE(Code_Execute(kSelf, kOther, native, &result));
  EXPECT_EQ(NativeTable::lastCalled, 1);

  // Code from text that never compiled goes to the tree executor, which refuses it.
  CCode* text = CCode::ConstructFromText("a = 1", false);
  EXPECT_FALSE(Code_Execute(kSelf, kOther, text, &result));
  EXPECT_STREQ(Error_LastText(),
               "Error in code at line 1:\n   a = 1\n\nat position 1: Internal Error: Executing non-compiled code->");

  // Setting the flag by hand passes the check for uncompiled code, so that the next check, for a
  // null self, is the one that answers.
  text->compiled = true;
  EXPECT_FALSE(Code_Execute(nullptr, kOther, text, &result));
  EXPECT_STREQ(Error_LastText(),
               "Error in code at line 1:\n   a = 1\n\nat position 1: Internal Error: Executing code for nil instance.");

  // With bytecode execution on, code without a back end runs nothing and succeeds.
  Runner_Settings().runtimeCodeOnBytecode = 1;
  EXPECT_TRUE(Code_Execute(kSelf, kOther, text, &result));
  EXPECT_FALSE(Error_Flag()) << "each run clears the error flag";
  delete text;
  delete native;
}

TEST_F(CodeObjects, ReportingWrappers) {
  // The tree executor is needed here: it refuses code that never compiled, which gives both
  // wrappers an error to handle. With bytecode execution on, the same code would run nothing and
  // succeed.
  Runner_Settings().runtimeCodeOnBytecode = 0;
  Runner_Settings().showErrorDialogs = 0;
  CCode* text = CCode::ConstructFromText("a = 1", false);
  SValue result{};
  Value_SetReal(&result, 3);
  // The first wrapper swaps the result for the string "ERROR" and leaves the error flag set. The
  // second shows the error and clears the flag, while Error_Occurred still tells that something
  // went wrong.
  EXPECT_FALSE(Code_ExecuteErrorString(kSelf, kOther, text, &result));
  ASSERT_EQ(Value_Kind(&result), KIND_STRING);
  EXPECT_STREQ(result.value.text, "ERROR");
  EXPECT_TRUE(Error_Flag());

  EXPECT_FALSE(Code_ExecuteReportError(kSelf, kOther, text, &result));
  EXPECT_FALSE(Error_Flag()) << "reported, then cleared";
  EXPECT_TRUE(Error_Occurred());
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::strstr(Error_LastShown(), "\n\n\nError in code at line 1:\n   a = 1\n\nat position 1: "
                                          "Internal Error: Executing non-compiled code->\n"),
            nullptr)
      << Error_LastShown();
  EXPECT_FALSE(Error_FatalShown());
  Value_Free(&result);
  delete text;
}

TEST_F(CodeObjects, BytecodeDataBindsCodeEntries) {
  GameDescription game;
  game.codeMode = CodeMode::Index;
  game.codeEntries = {{"gml_first", {0xC0FF0001u, 0x9E000000u}}, {"", {0x12345678u}}};
  ASSERT_TRUE(LoadGame(game));
  ASSERT_TRUE(Loader_BytecodePresent());
  EXPECT_EQ(Code_Count(), 2);

  CCode* first = CCode::ConstructFromIndex(0, false);
  ASSERT_NE(first->bytecode, nullptr);
  EXPECT_EQ(first->bytecode->size, 8);
  EXPECT_EQ(first->bytecode->data[0], 0xC0FF0001u);
  EXPECT_EQ(first->bytecode->data[1], 0x9E000000u);
  EXPECT_STREQ(first->name, "gml_first");
  EXPECT_EQ(first->compiledEntry, nullptr);

  CCode* outside = CCode::ConstructFromIndex(2, false);
  EXPECT_EQ(outside->bytecode, nullptr);
  EXPECT_EQ(outside->name, nullptr);
  EXPECT_STREQ(outside->source, "");
  SValue result{};
  EXPECT_TRUE(Code_Execute(kSelf, kOther, outside, &result));
  delete outside;
  delete first;
  // The words belong to the loaded data and are still there.
  CCode* again = CCode::ConstructFromIndex(1, false);
  EXPECT_EQ(again->bytecode->data[0], 0x12345678u);
  delete again;
}

TEST_F(CodeObjects, DebugInformationGivesSourceAndDebugWords) {
  GameDescription game;
  game.codeMode = CodeMode::Index;
  game.codeEntries = {{"a", {1}}, {"b", {2}}};
  ASSERT_TRUE(LoadGame(game));
  // Source table at 8 (code 0 -> record 32), debug-word table at 16 (code 0 -> record 40; code 1 -> a
  // record whose count runs past the end); record 32 points at the text at 56.
  std::vector<uint32_t> info(20, 0);
  // Byte offsets divided by 4 give the word to fill: the table at 8 starts at word 2, the one at
  // 16 at word 4, record 32 is word 8 and record 40 is word 10. Code 1 has its source slot in word
  // 3, which stays 0 and gives an empty source.
  info[2] = 32;
  info[4] = 40;
  info[5] = 76;
  info[8] = 56;
  // A debug record is a count followed by that many words: here 2 words, 0 and 3, which make the
  // size of 8 bytes checked below.
  info[10] = 2;
  info[11] = 0;
  info[12] = 3;
  // Word 19 is offset 76, the last word of the 80 bytes. A count of 1000 would need 4000 more
  // bytes, so the record is dropped and debugInfo stays null.
  info[19] = 1000;
  std::memcpy(&info[14], "x = 1;", 7);
  Code_SetDebugTables(reinterpret_cast<const uint8_t*>(info.data()), info.size() * 4, 8, 16);
  CCode* code = CCode::ConstructFromIndex(0, false);
  EXPECT_STREQ(code->source, "x = 1;");
  EXPECT_STREQ(code->text, "x = 1;");
  ASSERT_NE(code->debugInfo, nullptr);
  EXPECT_EQ(code->debugInfo->size, 8);
  EXPECT_EQ(code->debugInfo->data[1], 3u);
  CCode* damaged = CCode::ConstructFromIndex(1, false);
  EXPECT_STREQ(damaged->source, "");
  EXPECT_EQ(damaged->debugInfo, nullptr);
  delete damaged;
  delete code;
  // The fixture's TearDown does not reset the debug tables, so the test takes them off itself;
  // otherwise they would still be set for the next test.
  Code_SetDebugTables(nullptr, 0, 0, 0);
}

TEST_F(CodeObjects, CheckTableRefusesIndicesOutsideTheTable) {
  const std::string kBadScript =
      "The data file refers to code index 7, outside the 2 code entries of the program. (script \"scr_bad\")";
  std::string error;
  EXPECT_TRUE(Code_CheckTable(&error)) << "source-text data carries no indices";

  NativeTable table(3);
  table.Install();
  EXPECT_TRUE(Code_CheckTable(&error));
  CCode* inside = CCode::ConstructFromIndex(2, false);
  EXPECT_TRUE(Code_CheckTable(&error));
  CCode* outside = CCode::ConstructFromIndex(3, false);
  EXPECT_FALSE(Code_CheckTable(&error));
  EXPECT_EQ(error, "The data file refers to code index 3, outside the 3 code entries of the program.");
  delete outside;
  delete inside;

  GameDescription game;
  game.codeMode = CodeMode::Index;
  game.codeEntries = {{"a", {0}}, {"b", {0}}};
  game.scripts = {ScriptDesc{"scr_ok", {"", 1}}, std::nullopt, ScriptDesc{"scr_bad", {"", 7}}};
  // The loader refuses such files with the check's message.
  auto refusedWith = [&](const std::string& message) {
    // The fixture's LoadGame would record a test failure on a load error, and here the error is
    // what is wanted, so both passes are run by hand.
    std::vector<uint8_t> bytes;
    std::string writeError;
    if (!DataFile_Write(game, &bytes, &writeError)) return false;
    Runner_SetGameData(bytes.data(), bytes.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    bool loaded = Loader_LastError().empty() && LoadGameData() && Loader_LastError().empty();
    return !loaded && Loader_LastError().find(message) != std::string::npos;
  };
  // The table of 3 is still installed while the file has 2 entries, so the mismatch in counts is
  // reported and not the bad script index.
  EXPECT_TRUE(refusedWith("The data file holds 2 code entries, but the program carries 3 compiled functions."));

  // A table of 2 agrees with the file, which lets the check go on to the script with index 7.
  NativeTable two(2);
  two.Install();
  EXPECT_TRUE(refusedWith(kBadScript));
  EXPECT_FALSE(Code_CheckTable(&error));
  EXPECT_EQ(error, kBadScript);

  // Bytecode data alone: indices must lie inside the CODE chunk.
  Code_SetCompiledTable(nullptr, 0);
  EXPECT_FALSE(Code_CheckTable(&error));
  EXPECT_EQ(error, kBadScript);
}

TEST_F(CodeObjects, FreeTreeReleasesEveryNodeArrayAndValueOnce) {
  auto nodes = [](int count) { return static_cast<STreeNode*>(MEM_ALLOC(sizeof(STreeNode) * count)); };
  auto* root = static_cast<STreeNode*>(MEM_ALLOC(sizeof(STreeNode)));
  root->kind = NODE_BLOCK;
  root->count = 2;
  root->children = nodes(2);
  Value_SetString(&root->value, "root");
  STreeNode* shared = nodes(1);
  // Both children lead to this one leaf and its string. Freeing by plain recursion would release
  // them twice, so Code_FreeTree has to notice the sharing.
  Value_SetString(&shared[0].value, "shared leaf");
  for (int i = 0; i < 2; ++i) {
    STreeNode& child = root->children[i];
    child.kind = NODE_BINARY;
    Value_SetString(&child.value, "child");
    child.count = 1;
    child.children = shared;  // one array reached from two nodes
  }
  // An allocated child array with no children still belongs to its node.
  shared[0].children = nodes(1);
  Code_FreeTree(root, true);

  STreeNode node{};
  node.count = 1;
  node.children = nodes(1);
  Value_SetString(&node.children[0].value, "x");
  Value_SetString(&node.value, "y");
  // This node lives on the stack, so it is emptied in place and not released itself. Its child
  // array and both strings must go first, as the reset overwrites the fields that lead to them.
  Code_ResetNode(&node, 42);
  EXPECT_EQ(node.kind, NODE_EMPTY);
  EXPECT_EQ(node.count, 0);
  EXPECT_EQ(node.children, nullptr);
  EXPECT_EQ(node.position, 42);
  EXPECT_EQ(Value_Kind(&node.value), KIND_REAL);
}

}  // namespace

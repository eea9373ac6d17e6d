// The user-variable name table, the built-in variable table and the global variables with their
// globalvar flags and saved-game form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/Base/TextRecord.h"
#include "engine/core/Buffer/Buffer.h"
#include "VariableWorld.h"

namespace {

bool getNothing(CInstance*, int32_t, SValue* out) {
  Value_SetReal(out, 1);
  return true;
}

using VariableTablesTest = VariableTest;

TEST_F(VariableTablesTest, UserNamesGetIdsInOrderAndCompareExactly) {
  EXPECT_EQ(Code_Variable_LookupOrAdd("alpha"), 100000);
  EXPECT_EQ(Code_Variable_LookupOrAdd("beta"), 100001);
  EXPECT_EQ(Code_Variable_LookupOrAdd("alpha"), 100000);
  EXPECT_EQ(Code_Variable_Lookup("Alpha"), -1);
  EXPECT_EQ(Code_Variable_Lookup("gamma"), -1);
  EXPECT_EQ(Code_Variable_Lookup(nullptr), -1);
  EXPECT_EQ(Variable_NameCount(), 2);
  // Many names: ids stay dense and every name finds its own.
  for (int i = 0; i < 3000; ++i) EXPECT_EQ(Code_Variable_LookupOrAdd(("v" + std::to_string(i)).c_str()), 100002 + i);
  for (int i = 0; i < 3000; i += 7) EXPECT_EQ(Code_Variable_Lookup(("v" + std::to_string(i)).c_str()), 100002 + i);
  EXPECT_STREQ(Code_Variable_GetName(100001), "beta");
}

TEST_F(VariableTablesTest, ResolvePrefersBuiltInsAndNamesEveryId) {
  Variable_RegisterBuiltIn("x", getNothing, nullptr);
  Variable_RegisterBuiltIn("y", getNothing, nullptr);
  EXPECT_EQ(Code_Variable_Resolve("y"), 1);
  EXPECT_EQ(Code_Variable_Resolve("speedy"), 100000);
  EXPECT_EQ(Code_Variable_Resolve("other_name"), 100001);
  EXPECT_EQ(Code_Variable_Lookup("y"), -1) << "built-in names never enter the user table";
  struct Case {
    int32_t id;
    const char* name;
  } cases[] = {{0, "x"},
               {1, "y"},
               {2, "<unknown built-in variable>"},
               {-5, "<unknown built-in variable>"},
               {50000, "<unknown built-in variable>"},
               {100000, "speedy"},
               {100002, "<unknown variable>"}};
  for (const Case& c : cases) EXPECT_STREQ(Code_Variable_GetName(c.id), c.name) << c.id;
  // A name met again, through either way in, keeps its id, across the index's growth too.
  EXPECT_EQ(Code_Variable_Resolve("speedy"), 100000);
  EXPECT_EQ(Code_Variable_LookupOrAdd("other_name"), 100001);
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(Code_Variable_Resolve(("n" + std::to_string(i)).c_str()), 100002 + i);
  for (int i = 0; i < 2000; i += 3) EXPECT_EQ(Code_Variable_Resolve(("n" + std::to_string(i)).c_str()), 100002 + i);
  EXPECT_EQ(Code_Variable_Resolve("x"), 0);
  EXPECT_EQ(Code_Variable_Resolve("speedy"), 100000);
  EXPECT_EQ(Variable_NameCount(), 2002);
  EXPECT_EQ(Code_Variable_Resolve(nullptr), -1);
}

TEST_F(VariableTablesTest, ResolveFollowsTheTextAtOnePlaceAsItIsRewritten) {
  // Scripts resolve the same text call after call, and a text may be rewritten where it lies: every
  // answer is the one its current text has, more names than are remembered at once included.
  Variable_RegisterBuiltIn("x", getNothing, nullptr);
  char text[16];
  char other[16] = "vx";
  struct Step {
    const char* write;
    int32_t id;
  } steps[] = {{"hits", 100000}, {"hits", 100000}, {"vx", 100001}, {"x", 0},        {"hit", 100002},
               {"hits", 100000}, {"", 100003},     {"a", 100004},  {"b", 100005},   {"c", 100006},
               {"d", 100007},    {"hits", 100000}, {"x", 0},       {"hits", 100000}};
  for (const Step& step : steps) {
    std::strcpy(text, step.write);
    EXPECT_EQ(Code_Variable_Resolve(text), step.id) << step.write;
    EXPECT_EQ(Code_Variable_Resolve(other), 100001) << "the other place keeps its own answer";
  }
  // A built-in variable registered later takes its name from the user table, as for a text met anew.
  std::strcpy(text, "late");
  EXPECT_EQ(Code_Variable_Resolve(text), 100008);
  Variable_RegisterBuiltIn("late", getNothing, nullptr);
  EXPECT_EQ(Code_Variable_Resolve(text), 1);
  // Freed tables give their ids anew, from the first.
  Variable_FreeNames();
  EXPECT_EQ(Code_Variable_Resolve(other), 100000);
  Variable_ClearBuiltIns();
  EXPECT_EQ(Code_Variable_Resolve(text), 100001);
}

TEST_F(VariableTablesTest, ResolveOfAValueTextFollowsItsBlockAsItIsWrittenOver) {
  // A value's text is answered by its block's stamp while nothing wrote over it: every way a text is
  // written where it lies (a copy into its block, an append setting a length, a string cursor's stamp),
  // a block given out again, and plain resolves of the same address in between, give the current name.
  Variable_RegisterBuiltIn("x", getNothing, nullptr);
  enum class Write { Copy, Append, Cursor, Fresh, Plain };
  struct Step {
    Write how;
    const char* text;
    int32_t id;
  } steps[] = {{Write::Copy, "hits", 100000},  {Write::Copy, "hits", 100000},   {Write::Copy, "vx", 100001},
               {Write::Copy, "x", 0},          {Write::Append, "hit", 100002},  {Write::Append, "hits", 100000},
               {Write::Copy, "vx", 100001},    {Write::Cursor, "hits", 100000}, {Write::Plain, "hits", 100000},
               {Write::Copy, "a", 100003},
               {Write::Copy, "b", 100004},     {Write::Copy, "c", 100005},      {Write::Copy, "d", 100006},
               {Write::Copy, "hits", 100000},  {Write::Fresh, "vx", 100001},    {Write::Fresh, "hits", 100000},
               {Write::Copy, "", 100007},      {Write::Copy, "hits", 100000}};
  SValue v{}, other{}, from{};
  Value_SetString(&v, "a first text long enough for the rest");
  Value_SetString(&other, "vx");
  for (const Step& step : steps) {
    const char* before = v.value.text;
    switch (step.how) {
      case Write::Copy:
        Value_Free(&from);
        Value_SetString(&from, step.text);
        Value_Copy(&v, &from);
        ASSERT_EQ(v.value.text, before) << "the copy reuses the block";
        break;
      case Write::Append:
        std::strcpy(v.value.text, step.text);
        *TextRecord_Word(v.value.text) = TextRecord_Length(std::strlen(step.text), true);
        break;
      case Write::Cursor: {
        // A cursor's stamp of the same count as the name's stamp the block held.
        uint32_t count = *TextRecord_Word(v.value.text) & TEXT_RECORD_STAMP_LIMIT;
        std::strcpy(v.value.text, step.text);
        *TextRecord_Word(v.value.text) = TEXT_RECORD_STAMP | count;
        break;
      }
      case Write::Fresh:
        Value_Free(&v);
        Value_SetString(&v, step.text);
        break;
      case Write::Plain:
        Value_Free(&from);
        Value_SetString(&from, step.text);
        Value_Copy(&v, &from);
        EXPECT_EQ(Code_Variable_Resolve(v.value.text), step.id) << step.text;
        break;
    }
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(Code_Variable_ResolveValueText(v.value.text), step.id) << step.text << ", time " << again;
      EXPECT_EQ(Code_Variable_ResolveValueText(other.value.text), 100001) << "the other text keeps its own answer";
    }
  }
  // A built-in variable registered later takes its name from the user table, as for a text met anew.
  Value_Free(&from);
  Value_SetString(&from, "late");
  Value_Copy(&v, &from);
  EXPECT_EQ(Code_Variable_ResolveValueText(v.value.text), 100008);
  Variable_RegisterBuiltIn("late", getNothing, nullptr);
  EXPECT_EQ(Code_Variable_ResolveValueText(v.value.text), 1);
  Value_Free(&v);
  Value_Free(&other);
  Value_Free(&from);
  Variable_FreeNames();
  Variable_ClearBuiltIns();
}

TEST_F(VariableTablesTest, BuiltInTableHoldsFiveHundredEntries) {
  for (int i = 0; i < 500; ++i) Variable_RegisterBuiltIn(("b" + std::to_string(i)).c_str(), getNothing, nullptr);
  testing::internal::CaptureStderr();
  Variable_RegisterBuiltIn("one_too_many", getNothing, nullptr);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("INTERNAL ERROR: Adding too many variables"), std::string::npos) << shown;
  EXPECT_EQ(Variable_BuiltInCount(), 500);
  EXPECT_EQ(Variable_FindBuiltIn("one_too_many"), -1);
  EXPECT_EQ(Variable_FindBuiltIn("b499"), 499);
}

TEST_F(VariableTablesTest, FindBuiltInTakesTheFirstOfEqualNames) {
  auto setter = [](CInstance*, int32_t, const SValue*) { return true; };
  Variable_RegisterBuiltIn("dup", getNothing, nullptr);
  Variable_RegisterBuiltIn("dup", getNothing, setter);
  EXPECT_EQ(Variable_FindBuiltIn("dup"), 0);
  EXPECT_EQ(Variable_FindBuiltIn("DUP"), -1);
  EXPECT_FALSE(Variable_GetBuiltIn(0)->canSet);
  EXPECT_TRUE(Variable_GetBuiltIn(1)->canSet);
  EXPECT_EQ(Variable_GetBuiltIn(2), nullptr);
}

TEST_F(VariableTablesTest, GlobalVarFlagsGrowByThousandsAndAddTheVariable) {
  EXPECT_EQ(Variable_GlobalVarFlagCount(), 10000);
  int32_t id = 100000 + 10500;
  EXPECT_FALSE(Variable_IsGlobalVar(id));
  SValue existing = Real(8);
  Variable_WriteGlobal(100003, -1, &existing);
  Variable_DeclareGlobal(id);
  Variable_DeclareGlobal(100003);
  Variable_DeclareGlobal(99999);  // ignored
  EXPECT_EQ(Variable_GlobalVarFlagCount(), 11000);
  EXPECT_TRUE(Variable_IsGlobalVar(id));
  EXPECT_TRUE(Variable_IsGlobalVar(100003));
  EXPECT_FALSE(Variable_IsGlobalVar(100004));
  EXPECT_FALSE(Variable_IsGlobalVar(99999));
  EXPECT_FALSE(Variable_IsGlobalVar(100000 + 11000));
  SValue out = {};
  ASSERT_TRUE(Variable_ReadGlobal(id, -1, &out));
  EXPECT_EQ(out.value.real, 0);
  ASSERT_TRUE(Variable_ReadGlobal(100003, -1, &out));
  EXPECT_EQ(out.value.real, 8) << "declaring keeps an existing value";
  // Preparation starts over.
  Variable_CreateGlobals();
  EXPECT_EQ(Variable_GlobalVarFlagCount(), 10000);
  EXPECT_FALSE(Variable_IsGlobalVar(id));
  EXPECT_EQ(Variable_Globals()->count, 0);
}

TEST_F(VariableTablesTest, GlobalsSaveAndLoadWithTheirFlags) {
  int32_t lives = Code_Variable_LookupOrAdd("lives");
  int32_t level = Code_Variable_LookupOrAdd("level");
  SValue v = Real(3);
  Variable_WriteGlobal(lives, -1, &v);
  Variable_DeclareGlobal(level);
  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  Variable_SaveGlobals(&buffer);
  int32_t written = buffer.position;

  Variable_CreateGlobals();
  buffer.Seek(0, 0);
  Variable_LoadGlobals(&buffer);
  EXPECT_EQ(Variable_GlobalVarFlagCount(), 10000);
  EXPECT_TRUE(Variable_IsGlobalVar(level));
  EXPECT_FALSE(Variable_IsGlobalVar(lives));
  SValue out = {};
  ASSERT_TRUE(Variable_ReadGlobal(lives, -1, &out));
  EXPECT_EQ(out.value.real, 3);
  EXPECT_EQ(buffer.position, written) << "everything written was read";
}

TEST_F(VariableTablesTest, LoadedFlagCountIsBoundedByTheData) {
  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  CVariableList empty;
  empty.Serialise(&buffer);
  SValue n = Real(2000000000);
  buffer.Write(BUFFER_S32, &n.value);
  SValue one = Real(1);
  buffer.Write(BUFFER_S32, &one.value);
  buffer.Resize(buffer.position);
  buffer.Seek(0, 0);
  Variable_LoadGlobals(&buffer);
  EXPECT_EQ(Variable_GlobalVarFlagCount(), 1);
  EXPECT_TRUE(Variable_IsGlobalVar(100000));
}

}  // namespace

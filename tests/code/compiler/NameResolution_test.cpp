// How the compiler resolves an identifier of code text: a function before '(', else a resource (kinds in
// order, a kind's lowest slot of that name winning), else the newest constant of that name, else a
// built-in variable (the first entry of that name) or a user variable. Tables here are small fakes so
// that their slots can be added, emptied and renamed between compiles.
#include <string>
#include <vector>

#include "code/compiler/CompilerTestSupport.h"
#include "support/TestMain.h"

namespace {

using namespace compilertest;

bool readNoBuiltIn(CInstance*, int32_t, SValue*) { return false; }

// A resource table: a slot's name, or null for an empty slot.
struct FakeTable {
  std::vector<const char*> names;
};
FakeTable gObjects, gSprites, gAudio, gScripts;

template <FakeTable& T>
int32_t countOf() {
  return static_cast<int32_t>(T.names.size());
}
template <FakeTable& T>
const char* nameOf(int32_t i) {
  return i >= 0 && i < countOf<T>() ? T.names[static_cast<size_t>(i)] : nullptr;
}

const CodeResourceKind kKinds[] = {
    {countOf<gObjects>, nameOf<gObjects>, false},
    {countOf<gSprites>, nameOf<gSprites>, false},
    {countOf<gAudio>, nameOf<gAudio>, true},
    {countOf<gScripts>, nameOf<gScripts>, false},
};

class NameResolutionTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    gObjects.names = {"obj_player", "twin", "c_red", "twin"};
    gSprites.names = {"spr_a", "twin", "obj_late", "spr_b", "spr_b"};
    gAudio.names = {"snd_boom.wav", "snd_two.part.ogg"};
    gScripts.names = {};
    Code_Constant_SetResourceKinds(kKinds, 4);
    Code_Function_Register("f", NoOp, -1);
    Code_Function_Register("dup_fn", NoOp, 1);
    Code_Function_Register("dup_fn", NoOp, 2);
    Variable_RegisterBuiltIn("x", readNoBuiltIn, nullptr);
    Variable_RegisterBuiltIn("bx", readNoBuiltIn, nullptr);
    Variable_RegisterBuiltIn("bx", readNoBuiltIn, nullptr);
    Code_Constant_AddReal("c_red", 255);
    Code_Constant_AddReal("spr_a", 77);
    Code_Constant_AddReal("k_twice", 1);
    Code_Constant_AddReal("k_twice", 2);
  }
  void TearDown() override {
    CompilerTest::TearDown();
    TestMain_InstallHooks();  // the program's own kinds again
  }
};

// What the identifier alone resolves to: "c:<value>" for a constant or resource, "v:<id>" for a variable,
// "f:<id>" when followed by '('; the error text when it does not resolve.
std::string ResolveName(const std::string& name, bool call = false) {
  std::string text = call ? name + "(1)" : name;
  CCode* code = CCode::ConstructFromText(text.c_str(), false);
  STokenList tokens;
  SResolvedList resolved;
  std::string out;
  if (Code_Tokenize(code, &tokens) && Code_Resolve(code, &tokens, &resolved) && resolved.count > 0) {
    const SResolvedToken& r = resolved.items[0];
    if (r.kind == RESOLVED_CONSTANT) out = "c:" + ValueText(r.value);
    else if (r.kind == RESOLVED_VARIABLE) out = "v:" + std::to_string(r.id);
    else if (r.kind == RESOLVED_FUNCTION) out = "f:" + std::to_string(r.id);
    else out = "kind " + std::to_string(r.kind);
  } else {
    out = LastError();
  }
  Code_FreeTokens(&tokens);
  Code_FreeResolved(&resolved);
  delete code;
  return out;
}

TEST_F(NameResolutionTest, KindsInOrderThenTheNewestConstantThenVariables) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"obj_player", "c:0"},    // an object
      {"twin", "c:1"},          // objects come before sprites; the lower of the objects' two slots
      {"c_red", "c:2"},         // an object hides the constant of its name
      {"spr_a", "c:0"},         // a sprite hides the constant of its name
      {"spr_b", "c:3"},         // the lower of the sprites' two slots
      {"snd_boom", "c:0"},      // an audio asset by its name before the extension
      {"snd_two", "c:1"},       // ... before any '.' of it
      {"snd_bo", "v:100000"},   // a part of a name is no name
      {"k_twice", "c:2"},       // the newest constant of equal names
      {"x", "v:0"},             // a built-in variable
      {"bx", "v:1"},            // the first built-in variable of equal names
      {"OBJ_PLAYER", "v:100001"},  // names compare letter case
      {"obj_player", "c:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveName(c.name), c.expected) << c.name;
  EXPECT_EQ(ResolveName("f", true), "f:0");
  EXPECT_EQ(ResolveName("dup_fn", true), "f:1") << "the first built-in function of equal names";
  EXPECT_EQ(Code_Variable_Lookup("snd_bo"), 100000);
}

TEST_F(NameResolutionTest, AsAssetLookupsTheSameNamesGiveTheSameAnswers) {
  // Names that code text cannot spell but asset_get_index can.
  SValue out = {};
  ASSERT_TRUE(Code_Constant_Resolve("snd_two.part", &out));
  EXPECT_EQ(out.value.real, 1);
  EXPECT_FALSE(Code_Constant_Resolve("snd_boom.wav", &out)) << "the whole stored name is not the asset's name";
  EXPECT_FALSE(Code_Constant_Resolve("", &out));
  EXPECT_FALSE(Code_Constant_Resolve(nullptr, &out));
}

TEST_F(NameResolutionTest, ResourcesAddedAfterAnIndexWasBuiltAreFound) {
  EXPECT_EQ(ResolveName("obj_new"), "v:100000") << "no resource yet: a variable";
  EXPECT_EQ(ResolveName("scr_new"), "v:100001");
  gObjects.names.push_back("obj_new");
  gObjects.names.push_back("obj_player");  // a second obj_player above the first
  gScripts.names.push_back("scr_new");
  EXPECT_EQ(ResolveName("obj_new"), "c:4");
  EXPECT_EQ(ResolveName("obj_player"), "c:0") << "the lower slot still wins";
  EXPECT_EQ(ResolveName("scr_new"), "c:0") << "a script of the last kind";
  EXPECT_EQ(Code_Variable_Lookup("obj_new"), 100000) << "the name once compiled as a variable stays in the table";
}

TEST_F(NameResolutionTest, EmptiedAndRenamedSlotsAreNoticed) {
  EXPECT_EQ(ResolveName("twin"), "c:1");
  EXPECT_EQ(ResolveName("spr_b"), "c:3");
  gObjects.names[1] = nullptr;  // the lower twin deleted: the upper one answers
  EXPECT_EQ(ResolveName("twin"), "c:3");
  gObjects.names[3] = nullptr;  // no object named twin: the sprite answers
  EXPECT_EQ(ResolveName("twin"), "c:1");
  gSprites.names[3] = "spr_c";  // renamed: the old name goes to the next slot, the new name is told
  EXPECT_EQ(ResolveName("spr_b"), "c:4");
  Code_Constant_ForgetResourceNames();
  EXPECT_EQ(ResolveName("spr_c"), "c:3");
  gSprites.names[0] = nullptr;  // an emptied slot filled again under a name the table had elsewhere
  EXPECT_EQ(ResolveName("spr_a"), "c:77") << "no sprite left: the constant";
  gSprites.names[0] = "spr_b";
  Code_Constant_ForgetResourceNames();
  EXPECT_EQ(ResolveName("spr_b"), "c:0");
  gSprites.names.resize(1);  // a table made smaller is taken in again
  gSprites.names[0] = "spr_z";
  EXPECT_EQ(ResolveName("spr_z"), "c:0");
  EXPECT_EQ(ResolveName("spr_b"), "v:100000");
}

TEST_F(NameResolutionTest, ManyNamesOfEachTable) {
  // Past the tables' first growth: every name still finds its own slot, equal names their lowest.
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("o" + std::to_string(i % 2000));
  gObjects.names.clear();
  for (const std::string& n : names) gObjects.names.push_back(n.c_str());
  for (int i = 0; i < 3000; ++i) Code_Constant_AddReal(("k" + std::to_string(i % 1000)).c_str(), i);
  for (int i = 0; i < 3000; i += 7) {
    EXPECT_EQ(ResolveName("o" + std::to_string(i % 2000)), "c:" + std::to_string(i % 2000));
    EXPECT_EQ(ResolveName("k" + std::to_string(i % 1000)), "c:" + std::to_string(2000 + i % 1000));
  }
}

TEST_F(NameResolutionTest, NamesMetAgainAnswerAsTheTablesNowStand) {
  // Each name is compiled before and after the change that gives it another answer.
  EXPECT_EQ(ResolveName("late"), "v:100000");
  EXPECT_EQ(ResolveName("late"), "v:100000");
  Code_Constant_AddReal("late", 5);
  EXPECT_EQ(ResolveName("late"), "c:5") << "a constant added after the name was a variable";
  Code_Constant_AddReal("late", 6);
  EXPECT_EQ(ResolveName("late"), "c:6") << "a newer constant of the name";
  gScripts.names.push_back("late");
  EXPECT_EQ(ResolveName("late"), "c:0") << "a resource added after the name was a constant";
  gSprites.names.push_back("late");
  EXPECT_EQ(ResolveName("late"), "c:5") << "a resource of an earlier kind";

  EXPECT_EQ(ResolveName("later_builtin"), "v:100001");
  Variable_RegisterBuiltIn("later_builtin", readNoBuiltIn, nullptr);
  EXPECT_EQ(ResolveName("later_builtin"), "v:3") << "a built-in variable registered after the name was compiled";

  EXPECT_EQ(ResolveName("gamma"), "v:100002");
  Variable_FreeNames();  // a new game: the user variables are numbered again
  EXPECT_EQ(ResolveName("delta"), "v:100000");
  EXPECT_EQ(ResolveName("gamma"), "v:100001") << "the id of the new table, not the old one";
  EXPECT_EQ(Code_Variable_GetName(100001), std::string("gamma"));
}

TEST_F(NameResolutionTest, ManyNamesAnswerTheSameBeforeAndAfterTheirMemoIsFull) {
  // Far more distinct names than the memo keeps: each keeps its id, whenever it is met again.
  Code_Constant_TakeInResources();
  SValue out = {};
  std::vector<int32_t> ids;
  for (int i = 0; i < 70000; ++i) {
    int32_t id = -1;
    ASSERT_FALSE(Code_Constant_ResolveName(("n" + std::to_string(i)).c_str(), &out, &id));
    ids.push_back(id);
  }
  for (int i = 0; i < 70000; i += 997) {
    int32_t id = -1;
    EXPECT_FALSE(Code_Constant_ResolveName(("n" + std::to_string(i)).c_str(), &out, &id));
    EXPECT_EQ(id, ids[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(ResolveName("n12345"), "v:" + std::to_string(ids[12345]));
  EXPECT_EQ(ResolveName("twin"), "c:1");
}

}  // namespace

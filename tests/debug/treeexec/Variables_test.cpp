/*
 * Checks where variables are stored and how arrays, locals and failed accesses behave. Programs
 * run through the fixture, and the tests compare the printed text or look into the fake instances
 * afterwards with VariableOf. Instance variables outlive a run, so later programs in the same test
 * see what earlier ones stored; each test starts with a new world.
 */
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using namespace treeexectest;

using Variables = TreeExecTest;

TEST_F(Variables, APlainVariableIsTheWholeValue) {
  EXPECT_EQ(Run("x = 5; y = x; print(x, y)"), "5 5\n");
  EXPECT_EQ(VariableOf(self, "x"), "5") << "reading x did not make it an array";
  EXPECT_EQ(Run("a[1] = 3; b = a; print(b)"), "{ 0,3 }\n");
}

TEST_F(Variables, Arrays) {
  struct Case {
    const char* source;
    const char* printed;
  };
  // Writing past the end fills the gap with 0, so a[3] = 1 gives four elements. Indices round
  // halves to the even number: 0.5 goes to slot 0 and 1.5 to slot 2.
  const Case cases[] = {
      {"a[3] = 1; print(a, a[3], a[0])", "{ 0,0,0,1 } 1 0\n"},
      {"b[1,2] = 5; print(b, b[1,2])", "{ 0,0,5 } 5\n"},
      {"c[0.5] = 1; c[1.5] = 2; print(c)", "{ 1,0,2 }\n"},
      // b shares a's record: writing b copies it, while the owner a writes in place for both.
      {"a[0] = 1; b = a; b[0] = 2; print(a[0], b[0])", "1 2\n"},
      {"a[0] = 1; c = a; a[0] = 3; print(c[0])", "3\n"},
      {"s[0] = 'x'; s[1] = s[0] + 'y'; print(s)", "{ x,xy }\n"},
      {"a[2] = 1; a = 7; print(a)", "7\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), c.printed) << c.source;
}

TEST_F(Variables, IndexErrors) {
  struct Case {
    const char* source;
    int position;
    const char* message;
  };
  // An index is rounded before its range is checked: -0.6 becomes -1 and is negative, and 31999.6
  // becomes 32000 and is too large. A plain value has no element 0 to read, so x[0] fails after x
  // = 5.
  const Case cases[] = {
      {"a[0] = 1; x = a[5]", 15, "Unknown variable a or array index out of bounds"},
      {"a[0] = 1; x = a[1,0]", 15, "Unknown variable a or array index out of bounds"},
      {"x = 5; y = x[0]", 12, "Unknown variable x or array index out of bounds"},
      {"a[-1] = 1", 3, "Negative array index"},
      {"a[0, -0.6] = 1", 6, "Negative array index"},
      {"a[32000] = 1", 3, "Array index >= 32000"},
      {"a[0, 31999.6] = 1", 6, "Array index >= 32000"},
      {"a['s'] = 1", 4, "Wrong type of array index"},
      {"'a'.b[0] = 1", 2, "Wrong type of variable index"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), RunError(c.source, c.position, c.message)) << c.source;
}

TEST_F(Variables, ScopesOfWrites) {
  EXPECT_EQ(Run("global.g = 4; print(global.g)"), "4\n");
  EXPECT_EQ(VariableOf(self, "g"), "<none>");
  SValue v{};
  EXPECT_TRUE(Variable_ReadGlobal(Code_Variable_Lookup("g"), -1, &v));
  EXPECT_EQ(v.value.real, 4);

  EXPECT_EQ(Run("globalvar gv; gv = 3; print(gv, global.gv)"), "3 3\n");
  EXPECT_EQ(VariableOf(self, "gv"), "<none>");
  EXPECT_TRUE(Variable_IsGlobalVar(Code_Variable_Lookup("gv")));

  // An instance id in parentheses selects that instance, so self gets its own w of 6 while the w
  // of other stays 5.
  EXPECT_EQ(Run("other.w = 5; print(other.w); (100001).w = 6; print(w)"), "5\n6\n");
  EXPECT_EQ(VariableOf(other, "w"), "5");
  // Object 1 has only other as an instance here, so u must not appear on self, while all reaches
  // both.
  EXPECT_EQ(Run("(1).u = 8; all.t = 9"), "");
  EXPECT_EQ(VariableOf(other, "u"), "8");
  EXPECT_EQ(VariableOf(self, "u"), "<none>");
  EXPECT_EQ(VariableOf(self, "t"), "9");
  EXPECT_EQ(VariableOf(other, "t"), "9");

  EXPECT_EQ(Run("s = ''"), "");
  // The node is fetched directly because VariableOf returns a text form, which cannot show whether
  // the stored pointer is null.
  SVariableNode* node = self->vars->Find(Code_Variable_Lookup("s"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Value_Kind(&node->value), KIND_STRING);
  EXPECT_EQ(node->value.value.text, nullptr) << "an empty string is stored without text";
}

TEST_F(Variables, WritesThatFail) {
  EXPECT_EQ(Run("noone.x = 1"), RunError("noone.x = 1", 1, "Cannot assign to the variable"));
  // fps is registered with a reader but no writer, so the assignment is refused and it still reads
  // as 60.
  EXPECT_EQ(Run("fps = 3"), RunError("fps = 3", 1, "Cannot assign to the variable"));
  EXPECT_EQ(Run("print(fps)"), "60\n");
}

TEST_F(Variables, LocalsLiveForOneRun) {
  EXPECT_EQ(Run("var i; i = 2; print(i)"), "2\n");
  EXPECT_EQ(VariableOf(self, "i"), "<none>");
  EXPECT_EQ(Run("print(i)"), "0\n") << "a missing instance variable reads as 0";
  // The declaration takes effect when it is reached: the first write goes to the instance, the
  // second to the local.
  EXPECT_EQ(Run("i = 1; var i; i = 5; print(i, self.i)"), "5 1\n");
  // self still holds i = 1 from the run before, so this error shows that an unset local does not
  // fall back to the instance.
  EXPECT_EQ(Run("var i; print(i)"), RunError("var i; print(i)", 14, "Unknown variable i"));
}

TEST_F(Variables, FailedReadsWithTheUninitialisedOption) {
  // Without locals the read fails: an error, or with the option set real 0 and a compound assignment
  // that does nothing.
  EXPECT_EQ(Run("var x; x += 1"), RunError("var x; x += 1", 8, "Unknown variable x"));
  EXPECT_EQ(Run("var a; a[2] = 1; x = a[3]"), RunError("var a; a[2] = 1; x = a[3]", 22,
                                                         "Unknown variable a or array index out of bounds"));
  // TearDown puts back the option word that SetUp saved, so this does not reach other tests.
  SetUninitialisedAreErrors(true);
  EXPECT_EQ(Run("var x; x += 1; print(x)"), "0\n");
  EXPECT_EQ(Run("print(never_set, global.nor_this)"), "0 0\n");
  EXPECT_EQ(Run("never_set += 2; print(never_set)"), "0\n");
  // Neither the failed reads nor the skipped += may create the variable.
  EXPECT_EQ(VariableOf(self, "never_set"), "<none>");
  EXPECT_EQ(Run("a[1] = 1; print(a[7])"), "0\n");
}

}  // namespace

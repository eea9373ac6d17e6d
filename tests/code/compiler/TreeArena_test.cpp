#include <string>
#include <vector>

#include "code/compiler/CompilerTestSupport.h"

namespace {

using namespace compilertest;

class TreeArenaTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    Code_Function_Register("f", NoOp, -1);
  }
};

// The folded tree Compile builds in its arena (kept as the back end of a code without bytecode),
// beside the one built with a block per child array.
std::string CompiledTree(const char* source, bool expression, bool* ok) {
  Runner_Settings().runtimeCodeOnBytecode = 0;
  CCode* code = CCode::ConstructFromText(source, expression);
  *ok = code->Compile("t");
  std::string tree = Dump(code->tree);
  delete code;
  return tree;
}

TEST_F(TreeArenaTest, CompiledTreesEqualTreesOfBlocks) {
  std::string many;
  for (int i = 0; i < 300; ++i) many += "a" + std::to_string(i % 7) + " = " + std::to_string(i) + ";";
  std::string nested = "x = ";
  for (int i = 0; i < 200; ++i) nested += "(1 + ";
  nested += "y";
  for (int i = 0; i < 200; ++i) nested += ")";
  std::string arguments = "f(";
  for (int i = 0; i < 16; ++i) arguments += (i ? ", " : "") + std::string("b[") + std::to_string(i) + ", i]";
  arguments += ")";
  struct Case {
    std::string source;
    bool expression;
  };
  const Case cases[] = {
      {"a = 1 + 2 * 3; b = -4; c = 'x' + \"y\"", false},
      {"if (a > 1) { b = 2 } else c = 3; while (a) a -= 1; do a += 1 until a > 9", false},
      {"for (i = 0; i < 10; i += 1) { var j; j = i; s[i, j] = j } repeat 3 { exit }", false},
      {"switch (a) { case 1 + 1: b = 2; break; case c: default: continue } with (other) x.y = 4", false},
      {"globalvar g, h; var k; k = other.id.z", false},
      {many, false},
      {nested, false},
      {arguments, false},
      {"1 + 2 * a", true},
      {"'a' + 'b'", true},
      {"", true},
  };
  for (const Case& c : cases) {
    bool compiled = false;
    std::string fromArena = CompiledTree(c.source.c_str(), c.expression, &compiled);
    EXPECT_TRUE(compiled) << c.source;
    ParseResult blocks = Parse(c.source.c_str(), c.expression, true);
    ASSERT_TRUE(blocks.ok) << c.source;
    EXPECT_EQ(fromArena, blocks.tree) << c.source;
  }
}

TEST_F(TreeArenaTest, CodeWithBytecodeDropsItsTree) {
  CCode* code = CCode::ConstructFromText("a = 'x' + b; if (a) b = 2", false);
  ASSERT_TRUE(code->Compile("t"));
  ASSERT_NE(code->bytecode, nullptr);
  EXPECT_EQ(code->tree.children, nullptr);
  EXPECT_EQ(code->tree.count, 0);
  delete code;
  // A program without words keeps its tree, so that it still runs as it did.
  CCode* empty = CCode::ConstructFromText("", false);
  ASSERT_TRUE(empty->Compile("t"));
  EXPECT_EQ(empty->bytecode, nullptr);
  EXPECT_EQ(empty->tree.kind, NODE_EMPTY_PROGRAM);
  delete empty;
}

TEST_F(TreeArenaTest, FailedCompileLeavesItsPartialTreeToTheCode) {
  // The second compile of an uncompiled code replaces the first one's partial tree.
  CCode* code = CCode::ConstructFromText("a = (1 + 2; b = 3", false);
  EXPECT_FALSE(code->Compile("t"));
  EXPECT_FALSE(code->Compile("t"));
  delete code;
}

TEST_F(TreeArenaTest, TokenTextsShareOneBlock) {
  // Tokens of one byte each, empty strings and a string left open: the texts fill their block.
  const char* sources[] = {"a;b;c;d;e;f;g;h;i;j;k", "\"\"\"\"\"\"''''", "a = 'open", "\"", "1.5.2", ""};
  for (const char* source : sources) {
    CCode* code = CCode::ConstructFromText(source, false);
    STokenList list;
    ASSERT_TRUE(Code_Tokenize(code, &list)) << source;
    std::string texts;
    for (int32_t i = 0; i < list.count; ++i) texts += std::string(list.items[i].text ? list.items[i].text : "<end>") + "|";
    Code_FreeTokens(&list);
    EXPECT_EQ(list.block, nullptr);
    delete code;
    if (std::string(source) == "\"\"\"\"\"\"''''") { EXPECT_EQ(texts, "|||||<end>|"); }
    if (std::string(source) == "a = 'open") { EXPECT_EQ(texts, "a|=|open  |<end>|"); }
    if (std::string(source) == "1.5.2") { EXPECT_EQ(texts, "1.5|.2|<end>|"); }
  }
}

TEST_F(TreeArenaTest, LentRoomHoldsTheBlockOnlyWhenItFits) {
  // A text of n bytes takes 27n + 44 bytes of block: 314 holds 10 bytes of text, not 11. The tokens are
  // the same either way, and freeing the list leaves the lent room lent (a free of it fails the run).
  std::vector<char> room(314);
  const struct {
    const char* source;
    bool inRoom;
  } cases[] = {{"a = b + cd", true}, {"a = b + cde", false}, {"x", true}, {"", true}};
  for (const auto& c : cases) {
    CCode* code = CCode::ConstructFromText(c.source, false);
    std::string plain, lent;
    for (bool lend : {false, true}) {
      STokenList list;
      if (lend) {
        list.scratch = room.data();
        list.scratchBytes = room.size();
      }
      ASSERT_TRUE(Code_Tokenize(code, &list)) << c.source;
      if (lend) { EXPECT_EQ(list.block == room.data(), c.inRoom) << c.source; }
      std::string& texts = lend ? lent : plain;
      for (int32_t i = 0; i < list.count; ++i) texts += std::string(list.items[i].text ? list.items[i].text : "<end>") + "|";
      Code_FreeTokens(&list);
      EXPECT_EQ(list.block, nullptr);
      EXPECT_EQ(list.scratch, lend ? room.data() : nullptr);
    }
    EXPECT_EQ(lent, plain) << c.source;
    delete code;
  }
}

TEST_F(TreeArenaTest, LentRoomHoldsTheResolvedItemsOnlyWhenTheyFit) {
  // Four items: "a = 'x'" has four tokens with its end, "a = 'x';" five. The items are the same either
  // way, and freeing the list leaves the lent room lent.
  SResolvedToken room[4];
  const struct {
    const char* source;
    bool inRoom;
  } cases[] = {{"a = 'x'", true}, {"a = 'x';", false}};
  for (const auto& c : cases) {
    CCode* code = CCode::ConstructFromText(c.source, false);
    STokenList tokens;
    ASSERT_TRUE(Code_Tokenize(code, &tokens)) << c.source;
    std::string plain, lent;
    for (bool lend : {false, true}) {
      SResolvedList resolved;
      if (lend) {
        resolved.scratch = room;
        resolved.scratchCount = 4;
      }
      ASSERT_TRUE(Code_Resolve(code, &tokens, &resolved)) << c.source;
      if (lend) { EXPECT_EQ(resolved.items == room, c.inRoom) << c.source; }
      std::string& items = lend ? lent : plain;
      for (int32_t i = 0; i < resolved.count; ++i)
        items += std::to_string(resolved.items[i].kind) + ":" + ValueText(resolved.items[i].value) + "|";
      Code_FreeResolved(&resolved);
      EXPECT_EQ(resolved.items, nullptr);
      EXPECT_EQ(resolved.scratch, lend ? room : nullptr);
    }
    EXPECT_EQ(lent, plain) << c.source;
    Code_FreeTokens(&tokens);
    delete code;
  }
}

TEST_F(TreeArenaTest, TextsPastTheBlockBoundGrowTheirTokenArray) {
  // Past 64 KB the token array is a block of its own that grows; the texts still share one block.
  std::string source;
  for (int i = 0; i < 40000; ++i) source += "a+";
  source += "'tail";
  CCode* code = CCode::ConstructFromText(source.c_str(), false);
  STokenList list;
  ASSERT_TRUE(Code_Tokenize(code, &list));
  ASSERT_EQ(list.count, 80002);
  EXPECT_STREQ(list.items[79998].text, "a");
  EXPECT_STREQ(list.items[80000].text, "tail  ");
  EXPECT_EQ(list.items[80000].position, 80001);
  EXPECT_EQ(list.items[80001].kind, TOKEN_END);
  Code_FreeTokens(&list);
  delete code;
}

}  // namespace

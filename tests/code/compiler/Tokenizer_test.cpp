/*
 * Turns source texts into tokens and compares kind, text and byte offset of each. A helper writes
 * the whole list as one string, which lets a table row hold a complete expectation. Separate tests
 * cover the error for an unknown symbol, a code without source, and lists long enough to have to
 * grow.
 */
#include <string>
#include <vector>

#include "code/compiler/CompilerTestSupport.h"

namespace {

using namespace compilertest;

// Tokens as "kind:text@position", the end token as "end@position".
std::string Tokens(const char* source, bool* ok = nullptr) {
  CCode* code = CCode::ConstructFromText(source, false);
  STokenList list;
  // The list is written out even after a failure, because the tokens before the bad symbol are
  // part of what the error cases compare.
  bool result = Code_Tokenize(code, &list);
  if (ok) *ok = result;
  std::string out;
  for (int32_t i = 0; i < list.count; ++i) {
    const SToken& t = list.items[i];
    if (i) out += " ";
    // The end and error tokens are recognised by kind before any text is looked at; the end
    // token's text can be null.
    if (t.kind == TOKEN_END)
      out += "end";
    else if (t.kind == TOKEN_ERROR)
      out += "error";
    else
      out += std::to_string(t.kind) + ":" + (t.text ? t.text : "<null>");
    out += "@" + std::to_string(t.position);
  }
  Code_FreeTokens(&list);
  delete code;
  return out;
}

using TokenizerTest = CompilerTest;

TEST_F(TokenizerTest, TokensOfSnippets) {
  struct Case {
    const char* source;
    const char* tokens;
  };
  const Case cases[] = {
      {"", "end@0"},
      {"a=$ff;", "0:a@0 101:=@1 1:$ff@2 108:;@5 end@6"},
      {"While while", "0:While@0 16:while@6 end@11"},
      {"x<>y", "0:x@0 207:<>@1 0:y@3 end@4"},
      {"x<=y", "0:x@0 205:<=@1 0:y@3 end@4"},
      {"x=<y", "0:x@0 101:=@1 204:<@2 0:y@3 end@4"},
      {"1..2", "1:1.@0 1:.2@2 end@4"},
      {"1.2.3", "1:1.2@0 1:.3@3 end@5"},
      {"$", "1:$@0 end@1"},
      {"$1Fg", "1:$1F@0 0:g@3 end@4"},
      {"a // rest\nb", "0:a@0 0:b@10 end@11"},
      {"a //", "0:a@0 end@4"},
      {"a /*/ b", "0:a@0 0:b@6 end@7"},
      {"a /* x */ b /* open", "0:a@0 0:b@10 end@19"},
      {"s = \"it's\" + 'say \"hi\"'", "0:s@0 101:=@2 2:it's@5 210:+@11 2:say \"hi\"@14 end@23"},
      {"'two\nlines'", "2:two\nlines@1 end@11"},
      {"'open", "2:open  @1 end@5"},
      {"caf\xc3\xa9x", "0:caf@0 0:x@5 end@6"},
      {"'caf\xc3\xa9'", "2:caf\xc3\xa9@1 end@7"},
      {"{begin}end", "11:{@0 11:begin@1 12:}@6 12:end@7 end@10"},
      {"a:=b", "0:a@0 101::=@1 0:b@3 end@4"},
      {"+= -= *= /= |= &= ^=", "102:+=@0 103:-=@3 104:*=@6 105:/=@9 114:|=@12 115:&=@15 116:^=@18 end@20"},
      {"&& || ^^ ! == != >= > << >> < ~", "201:&&@0 202:||@3 216:^^@6 203:!@9 206:==@11 207:!=@14 208:>=@17 209:>@20 "
                                         "221:<<@22 222:>>@25 204:<@28 220:~@30 end@31"},
      {"+-*/%|&^()[],.:;", "210:+@0 211:-@1 212:*@2 213:/@3 215:%@4 217:|@5 218:&@6 219:^@7 106:(@8 107:)@9 "
                           "110:[@10 111:]@11 109:,@12 112:.@13 113::@14 108:;@15 end@16"},
      {"and or not div mod xor", "201:and@0 202:or@4 203:not@7 214:div@11 215:mod@15 216:xor@19 end@22"},
      {"if then else do for until repeat exit break continue with return switch case default var globalvar",
       "13:if@0 14:then@3 15:else@8 17:do@13 18:for@16 19:until@20 20:repeat@26 21:exit@33 22:break@38 "
       "23:continue@44 24:with@53 25:return@58 26:switch@65 27:case@72 28:default@77 29:var@85 30:globalvar@89 "
       "end@98"},
      {"a.b _x9 .5x", "0:a@0 112:.@1 0:b@2 0:_x9@4 1:.5@8 0:x@10 end@11"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
}

TEST_F(TokenizerTest, KeywordsNeedTwoToNineCharacters) {
  // A one-letter name and a name longer than nine letters are never keywords; globalvarx is a name.
  EXPECT_EQ(Tokens("i globalvarx"), "0:i@0 0:globalvarx@2 end@12");
}

TEST_F(TokenizerTest, LongNamesStayWhole) {
  // Far longer than any keyword, so a name cut to a fixed length or split in two would show.
  std::string name(600, 'n');
  EXPECT_EQ(Tokens(name.c_str()), "0:" + name + "@0 end@600");
}

TEST_F(TokenizerTest, UnexpectedSymbolStopsWithItsLineAndPosition) {
  struct Case {
    const char* source;
    const char* tokens;
    int line;
    const char* lineText;
    int position;
  };
  // The error token closes the list in place of an end token. Its offset counts from 0 over the
  // whole source, but the message counts from 1 within the line: the ? at offset 11 follows the 7
  // bytes of the first line, so it is position 5 of the second.
  const Case cases[] = {
      {"x = 1 #", "0:x@0 101:=@2 1:1@4 error@6", 1, "x = 1 #", 7},
      {"a = 1;\n  b ? c", "0:a@0 101:=@2 1:1@4 108:;@5 0:b@9 error@11", 2, "  b ? c", 5},
      {"\\", "error@0", 1, "\\", 1},
  };
  for (const Case& c : cases) {
    Error_ClearFlag();
    // Starts as true so that the check below fails unless the tokenizer really reported failure.
    bool ok = true;
    EXPECT_EQ(Tokens(c.source, &ok), c.tokens) << c.source;
    EXPECT_FALSE(ok);
    EXPECT_EQ(LastError(), ProgramError(c.line, c.lineText, c.position, "Unexpected symbol.")) << c.source;
  }
}

TEST_F(TokenizerTest, CodeWithoutSourceGivesTheEndToken) {
  CCode* code = CCode::ConstructFromText(nullptr, false);
  STokenList list;
  // Raised beforehand so that the clearing done by the tokenizer can be seen; with a flag already
  // down the check would prove nothing.
  Error_SetFlag();
  EXPECT_TRUE(Code_Tokenize(code, &list));
  EXPECT_FALSE(Error_Flag()) << "the flag is cleared first";
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].kind, TOKEN_END);
  EXPECT_EQ(list.items[0].text, nullptr);
  Code_FreeTokens(&list);
  // Freeing also resets the list, so no count or pointer to released tokens is left behind.
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items, nullptr);
  delete code;
}

TEST_F(TokenizerTest, ManyTokens) {
  std::string source;
  for (int i = 0; i < 5000; ++i) source += "a+";
  source += "a";
  CCode* code = CCode::ConstructFromText(source.c_str(), false);
  STokenList list;
  ASSERT_TRUE(Code_Tokenize(code, &list));
  // 5000 pairs give 10000 tokens, then come the last a and the end token. Each token is one byte
  // long, so index and position agree, and item 10000 is that last a.
  EXPECT_EQ(list.count, 10002);
  EXPECT_EQ(list.items[10000].position, 10000);
  Code_FreeTokens(&list);
  delete code;
}

}  // namespace

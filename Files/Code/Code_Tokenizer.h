// The first phase of the run-time compiler: the source text of a code as a list of tokens.
#pragma once
#include <cstdint>

class CCode;

// Token kinds: -2 the end of the text, -1 an error, 0 a name, 1 a number, 2 a string; keywords and
// symbols have their own kinds (11 "begin" … 222 ">>").
enum TokenKind : int32_t {
  TOKEN_END = -2,
  TOKEN_ERROR = -1,
  TOKEN_NAME = 0,
  TOKEN_NUMBER = 1,
  TOKEN_STRING = 2,
};

struct SToken {
  int32_t kind;
  char* text;        // owned; null for the end and error tokens
  int32_t position;  // byte offset of the token's first character in the source
};

// count tokens in items; the array grows by 3 tokens whenever it is full.
struct STokenList {
  int32_t count = 0;
  int32_t capacity = 0;
  SToken* items = nullptr;
};

// Tokenizes the code's source into list (clearing the error flag first). False after "Unexpected
// symbol." was recorded; the list then keeps the tokens read so far for the caller to free.
bool Code_Tokenize(CCode* code, STokenList* list);
// Frees every token's text and the array; the list is empty afterwards.
void Code_FreeTokens(STokenList* list);

// The first phase of the run-time compiler: the source text of a code as a list of tokens.
#pragma once
#include <cstddef>
#include <cstdint>

class CCode;

// Token kinds: -2 the end of the text, -1 an error, 0 a name, 1 a number, 2 a string; keywords and
// symbols have their own kinds, listed below.
enum TokenKind : int32_t {
  TOKEN_END = -2,
  TOKEN_ERROR = -1,
  TOKEN_NAME = 0,
  TOKEN_NUMBER = 1,
  TOKEN_STRING = 2,
  TOKEN_BEGIN = 11,  // "begin" or '{'
  TOKEN_END_BLOCK = 12,  // "end" or '}'
  TOKEN_IF = 13,
  TOKEN_THEN = 14,
  TOKEN_ELSE = 15,
  TOKEN_WHILE = 16,
  TOKEN_DO = 17,
  TOKEN_FOR = 18,
  TOKEN_UNTIL = 19,
  TOKEN_REPEAT = 20,
  TOKEN_EXIT = 21,
  TOKEN_BREAK = 22,
  TOKEN_CONTINUE = 23,
  TOKEN_WITH = 24,
  TOKEN_RETURN = 25,
  TOKEN_SWITCH = 26,
  TOKEN_CASE = 27,
  TOKEN_DEFAULT = 28,
  TOKEN_VAR = 29,
  TOKEN_GLOBALVAR = 30,
  TOKEN_ASSIGN = 101,  // '=' or ":=" (equality inside expressions)
  TOKEN_PLUS_ASSIGN = 102,
  TOKEN_MINUS_ASSIGN = 103,
  TOKEN_TIMES_ASSIGN = 104,
  TOKEN_DIVIDE_ASSIGN = 105,
  TOKEN_OPEN = 106,
  TOKEN_CLOSE = 107,
  TOKEN_SEMICOLON = 108,
  TOKEN_COMMA = 109,
  TOKEN_OPEN_INDEX = 110,
  TOKEN_CLOSE_INDEX = 111,
  TOKEN_DOT = 112,
  TOKEN_COLON = 113,
  TOKEN_OR_ASSIGN = 114,
  TOKEN_AND_ASSIGN = 115,
  TOKEN_XOR_ASSIGN = 116,
  TOKEN_AND = 201,  // "&&" or "and"
  TOKEN_OR = 202,   // "||" or "or"
  TOKEN_NOT = 203,  // '!' or "not"
  TOKEN_LESS = 204,
  TOKEN_LESS_EQUAL = 205,
  TOKEN_EQUAL = 206,
  TOKEN_NOT_EQUAL = 207,  // "!=" or "<>"
  TOKEN_GREATER_EQUAL = 208,
  TOKEN_GREATER = 209,
  TOKEN_PLUS = 210,
  TOKEN_MINUS = 211,
  TOKEN_TIMES = 212,
  TOKEN_DIVIDE = 213,
  TOKEN_DIV = 214,
  TOKEN_MOD = 215,  // '%' or "mod"
  TOKEN_XOR = 216,  // "^^" or "xor"
  TOKEN_BIT_OR = 217,
  TOKEN_BIT_AND = 218,
  TOKEN_BIT_XOR = 219,
  TOKEN_BIT_NOT = 220,
  TOKEN_SHIFT_LEFT = 221,
  TOKEN_SHIFT_RIGHT = 222,
};

struct SToken {
  int32_t kind;
  char* text;        // in the list's block, ended by a zero; null for the end and error tokens
  int32_t position;  // byte offset of the token's first character in the source (of a string: after the quote)
};

// count tokens in items; capacity is the room of the array. The tokens' texts lie one after another
// in one block, which also holds the scanner's padded copy of the source and, for texts up to 64 KB,
// opens with the array, room for every token the text can have; the array of a longer text is made for
// the tokens such a text usually holds and grows by half again (at least 3 tokens) whenever it is full.
struct STokenList {
  int32_t count = 0;
  int32_t capacity = 0;
  SToken* items = nullptr;
  char* block = nullptr;
  // Room the caller lends for the block (e.g. on its stack), taken when the block fits in it; the list
  // never frees it, and it stays lent when the list is freed.
  char* scratch = nullptr;
  size_t scratchBytes = 0;
};

// Tokenizes the code's source into list (clearing the error flag first). A code without source gives
// only the end token. False after "Unexpected symbol." was recorded; the list then keeps the tokens
// read so far for the caller to free.
bool Code_Tokenize(CCode* code, STokenList* list);
// Frees the list's block and array; the list is empty afterwards.
void Code_FreeTokens(STokenList* list);

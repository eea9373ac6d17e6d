#include "engine/code/Code_Tokenizer.h"

#include <cstring>

#include "engine/code/Code.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct Keyword {
  const char* text;
  int32_t kind;
};

// Matched exactly, and only for names of 2 to 9 characters.
constexpr Keyword kKeywords[] = {
    {"var", TOKEN_VAR},         {"if", TOKEN_IF},         {"end", TOKEN_END_BLOCK},    {"else", TOKEN_ELSE},
    {"while", TOKEN_WHILE},     {"do", TOKEN_DO},         {"for", TOKEN_FOR},          {"begin", TOKEN_BEGIN},
    {"then", TOKEN_THEN},       {"with", TOKEN_WITH},     {"until", TOKEN_UNTIL},      {"repeat", TOKEN_REPEAT},
    {"exit", TOKEN_EXIT},       {"return", TOKEN_RETURN}, {"break", TOKEN_BREAK},      {"continue", TOKEN_CONTINUE},
    {"switch", TOKEN_SWITCH},   {"case", TOKEN_CASE},     {"default", TOKEN_DEFAULT},  {"and", TOKEN_AND},
    {"or", TOKEN_OR},           {"not", TOKEN_NOT},       {"div", TOKEN_DIV},          {"mod", TOKEN_MOD},
    {"xor", TOKEN_XOR},         {"globalvar", TOKEN_GLOBALVAR},
};

constexpr Keyword kTwoCharSymbols[] = {
    {"!=", TOKEN_NOT_EQUAL},    {"&&", TOKEN_AND},          {"&=", TOKEN_AND_ASSIGN},  {"*=", TOKEN_TIMES_ASSIGN},
    {"+=", TOKEN_PLUS_ASSIGN},  {"-=", TOKEN_MINUS_ASSIGN}, {"/=", TOKEN_DIVIDE_ASSIGN}, {":=", TOKEN_ASSIGN},
    {"<=", TOKEN_LESS_EQUAL},   {"<>", TOKEN_NOT_EQUAL},    {"<<", TOKEN_SHIFT_LEFT},  {"==", TOKEN_EQUAL},
    {">=", TOKEN_GREATER_EQUAL}, {">>", TOKEN_SHIFT_RIGHT}, {"^=", TOKEN_XOR_ASSIGN},  {"^^", TOKEN_XOR},
    {"||", TOKEN_OR},           {"|=", TOKEN_OR_ASSIGN},
};

// The kind of a one-character symbol; TOKEN_ERROR when the character is none.
int32_t oneCharKind(char c) {
  switch (c) {
    case '=': return TOKEN_ASSIGN;
    case '(': return TOKEN_OPEN;
    case ')': return TOKEN_CLOSE;
    case ';': return TOKEN_SEMICOLON;
    case ',': return TOKEN_COMMA;
    case '[': return TOKEN_OPEN_INDEX;
    case ']': return TOKEN_CLOSE_INDEX;
    case '.': return TOKEN_DOT;
    case ':': return TOKEN_COLON;
    case '{': return TOKEN_BEGIN;
    case '}': return TOKEN_END_BLOCK;
    case '!': return TOKEN_NOT;
    case '<': return TOKEN_LESS;
    case '>': return TOKEN_GREATER;
    case '+': return TOKEN_PLUS;
    case '-': return TOKEN_MINUS;
    case '*': return TOKEN_TIMES;
    case '/': return TOKEN_DIVIDE;
    case '%': return TOKEN_MOD;
    case '|': return TOKEN_BIT_OR;
    case '&': return TOKEN_BIT_AND;
    case '^': return TOKEN_BIT_XOR;
    case '~': return TOKEN_BIT_NOT;
    default: return TOKEN_ERROR;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c); }
// Every byte of 32 or less as a signed char, so the bytes of multi-byte characters too.
bool isBlank(char c) { return static_cast<signed char>(c) <= 32; }

int32_t keywordKind(const char* text, size_t length) {
  if (length < 2 || length > 9) return TOKEN_NAME;
  for (const Keyword& k : kKeywords) {
    // strncmp stops at the keyword's end, so its zero is read only when it is that long.
    if (k.text[0] == text[0] && std::strncmp(k.text, text, length) == 0 && k.text[length] == '\0') return k.kind;
  }
  return TOKEN_NAME;
}

void append(STokenList* list, int32_t kind, char* text, int32_t position) {
  if (list->count == list->capacity) {
    int32_t grown = list->capacity + (list->capacity / 2 > 3 ? list->capacity / 2 : 3);
    MemoryManager::ResizeRef(list->items, sizeof(SToken) * static_cast<size_t>(grown), __FILE__, __LINE__);
    list->capacity = grown;
  }
  list->items[list->count++] = SToken{kind, text, position};
}

// The scan over a work copy of the source followed by three blanks, so that a look at the next two
// characters never leaves the buffer. The copy opens the list's text block; the tokens' texts follow
// it, each ended by a zero: every token takes at least one byte of the source and the texts of two
// tokens never share one (an unended string takes two of the blanks), so twice the length and a few
// bytes hold them all.
class Scanner {
 public:
  Scanner(STokenList* list, const char* source, size_t length) : m_length(length) {
    m_buffer = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 4 + 2 * length + 8));
    std::memcpy(m_buffer, source, length);
    std::memcpy(m_buffer + length, "   ", 4);
    m_texts = m_buffer + length + 4;
    list->texts = m_buffer;
    // About one token for every four bytes of everyday code.
    reserve(list, static_cast<int32_t>(length < (1u << 28) ? length / 4 + 4 : 1u << 26));
  }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Reads one token into the list and gives its kind.
  int32_t Next(STokenList* list) {
    skipBlanksAndComments();
    const char* b = m_buffer;
    auto at = static_cast<int32_t>(m_pos);
    if (m_pos >= m_length) {
      append(list, TOKEN_END, nullptr, static_cast<int32_t>(m_length));
      return TOKEN_END;
    }
    char c = b[m_pos];
    size_t start = m_pos;
    if (c == '$') {
      for (++m_pos; isHexDigit(b[m_pos]); ++m_pos) {}
      return take(list, TOKEN_NUMBER, start, at);
    }
    if (isDigit(c) || (c == '.' && isDigit(b[m_pos + 1]))) {
      bool seenDot = false;
      for (; isDigit(b[m_pos]) || (b[m_pos] == '.' && !seenDot); ++m_pos) seenDot |= b[m_pos] == '.';
      return take(list, TOKEN_NUMBER, start, at);
    }
    if (isLetter(c)) {
      for (; isNameChar(b[m_pos]); ++m_pos) {}
      return take(list, keywordKind(b + start, m_pos - start), start, at);
    }
    if (c == '"' || c == '\'') return readString(list, c);
    for (const Keyword& s : kTwoCharSymbols) {
      if (s.text[0] == c && s.text[1] == b[m_pos + 1]) {
        m_pos += 2;
        return take(list, s.kind, start, at);
      }
    }
    int32_t kind = oneCharKind(c);
    if (kind == TOKEN_ERROR) {
      append(list, TOKEN_ERROR, nullptr, at);
      return TOKEN_ERROR;
    }
    ++m_pos;
    return take(list, kind, start, at);
  }

 private:
  int32_t take(STokenList* list, int32_t kind, size_t start, int32_t at) {
    append(list, kind, copyText(m_buffer + start, m_pos - start), at);
    return kind;
  }

  // The text in the next room of the text block.
  char* copyText(const char* from, size_t length) {
    char* text = m_texts;
    std::memcpy(text, from, length);
    text[length] = '\0';
    m_texts += length + 1;
    return text;
  }

  static void reserve(STokenList* list, int32_t capacity) {
    MemoryManager::ResizeRef(list->items, sizeof(SToken) * static_cast<size_t>(capacity), __FILE__, __LINE__);
    list->capacity = capacity;
  }

  // A string runs to the next quote of the same kind; without one it takes the rest of the source and
  // two of the padding blanks.
  int32_t readString(STokenList* list, char quote) {
    size_t start = m_pos + 1;
    const void* found = std::memchr(m_buffer + start, quote, m_length - start);
    size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - m_buffer) : m_length + 2;
    append(list, TOKEN_STRING, copyText(m_buffer + start, end - start), static_cast<int32_t>(start));
    m_pos = found ? end + 1 : end;
    return TOKEN_STRING;
  }

  void skipBlanksAndComments() {
    const char* b = m_buffer;
    for (;;) {
      while (m_pos < m_length && isBlank(b[m_pos])) ++m_pos;
      if (m_pos >= m_length || b[m_pos] != '/') return;
      if (b[m_pos + 1] == '/') {
        m_pos += 2;
        while (m_pos < m_length && b[m_pos] != '\r' && b[m_pos] != '\n') ++m_pos;
        if (m_pos < m_length) ++m_pos;
      } else if (b[m_pos + 1] == '*') {
        // The search starts at the opening slash, so "/*/" is already a whole comment.
        size_t i = m_pos;
        while (i + 1 < m_length && !(b[i] == '*' && b[i + 1] == '/')) ++i;
        m_pos = i + 1 < m_length ? i + 2 : m_length;
      } else {
        return;
      }
    }
  }

  char* m_buffer;
  char* m_texts;
  size_t m_length;
  size_t m_pos = 0;
};

}  // namespace

bool Code_Tokenize(CCode* code, STokenList* list) {
  Error_ClearFlag();
  Code_FreeTokens(list);
  const char* source = code && code->source ? code->source : "";
  Scanner scanner(list, source, std::strlen(source));
  for (;;) {
    int32_t kind = scanner.Next(list);
    if (kind == TOKEN_END) return true;
    if (kind == TOKEN_ERROR) {
      Error_Compile(code, list->items[list->count - 1].position, "Unexpected symbol.");
      return false;
    }
  }
}

void Code_FreeTokens(STokenList* list) {
  if (!list) return;
  MEM_FREE(list->texts);
  MEM_FREE(list->items);
  *list = STokenList{};
}

#include "engine/code/Code_Tokenizer.h"

#include <cstring>

#include "engine/code/Code.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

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

// The classes of each byte: a letter or '_', a digit, a blank (every byte of 32 or less as a signed
// char, so the bytes of multi-byte characters too).
enum CharClass : uint8_t { C_LETTER = 1, C_DIGIT = 2, C_BLANK = 4 };
struct CharClasses {
  uint8_t of[256] = {};
  constexpr CharClasses() {
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      bool digit = c >= '0' && c <= '9';
      bool blank = c <= 32 || c >= 128;
      of[c] = static_cast<uint8_t>((letter ? C_LETTER : 0) | (digit ? C_DIGIT : 0) | (blank ? C_BLANK : 0));
    }
  }
};
constexpr CharClasses kClasses;
uint8_t classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

bool isDigit(char c) { return classOf(c) & C_DIGIT; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isLetter(char c) { return classOf(c) & C_LETTER; }
bool isNameChar(char c) { return classOf(c) & (C_LETTER | C_DIGIT); }
bool isBlank(char c) { return classOf(c) & C_BLANK; }

// Whether the name of length bytes is the keyword k.
template <size_t N>
bool is(const char* text, size_t length, const char (&k)[N]) {
  return length == N - 1 && std::memcmp(text, k, N - 1) == 0;
}

// The kind of a name that is a keyword (matched exactly), else TOKEN_NAME.
int32_t keywordKind(const char* t, size_t n) {
  switch (t[0]) {
    case 'a': return is(t, n, "and") ? TOKEN_AND : TOKEN_NAME;
    case 'b': return is(t, n, "begin") ? TOKEN_BEGIN : is(t, n, "break") ? TOKEN_BREAK : TOKEN_NAME;
    case 'c': return is(t, n, "case") ? TOKEN_CASE : is(t, n, "continue") ? TOKEN_CONTINUE : TOKEN_NAME;
    case 'd':
      return is(t, n, "do") ? TOKEN_DO : is(t, n, "default") ? TOKEN_DEFAULT : is(t, n, "div") ? TOKEN_DIV : TOKEN_NAME;
    case 'e':
      return is(t, n, "end") ? TOKEN_END_BLOCK : is(t, n, "else") ? TOKEN_ELSE : is(t, n, "exit") ? TOKEN_EXIT : TOKEN_NAME;
    case 'f': return is(t, n, "for") ? TOKEN_FOR : TOKEN_NAME;
    case 'g': return is(t, n, "globalvar") ? TOKEN_GLOBALVAR : TOKEN_NAME;
    case 'i': return is(t, n, "if") ? TOKEN_IF : TOKEN_NAME;
    case 'm': return is(t, n, "mod") ? TOKEN_MOD : TOKEN_NAME;
    case 'n': return is(t, n, "not") ? TOKEN_NOT : TOKEN_NAME;
    case 'o': return is(t, n, "or") ? TOKEN_OR : TOKEN_NAME;
    case 'r': return is(t, n, "repeat") ? TOKEN_REPEAT : is(t, n, "return") ? TOKEN_RETURN : TOKEN_NAME;
    case 's': return is(t, n, "switch") ? TOKEN_SWITCH : TOKEN_NAME;
    case 't': return is(t, n, "then") ? TOKEN_THEN : TOKEN_NAME;
    case 'u': return is(t, n, "until") ? TOKEN_UNTIL : TOKEN_NAME;
    case 'v': return is(t, n, "var") ? TOKEN_VAR : TOKEN_NAME;
    case 'w': return is(t, n, "while") ? TOKEN_WHILE : is(t, n, "with") ? TOKEN_WITH : TOKEN_NAME;
    case 'x': return is(t, n, "xor") ? TOKEN_XOR : TOKEN_NAME;
    default: return TOKEN_NAME;
  }
}

// The kind of a two-character symbol starting with c followed by d, or TOKEN_ERROR.
int32_t twoCharKind(char c, char d) {
  switch (c) {
    case '!': return d == '=' ? TOKEN_NOT_EQUAL : TOKEN_ERROR;
    case '&': return d == '&' ? TOKEN_AND : d == '=' ? TOKEN_AND_ASSIGN : TOKEN_ERROR;
    case '*': return d == '=' ? TOKEN_TIMES_ASSIGN : TOKEN_ERROR;
    case '+': return d == '=' ? TOKEN_PLUS_ASSIGN : TOKEN_ERROR;
    case '-': return d == '=' ? TOKEN_MINUS_ASSIGN : TOKEN_ERROR;
    case '/': return d == '=' ? TOKEN_DIVIDE_ASSIGN : TOKEN_ERROR;
    case ':': return d == '=' ? TOKEN_ASSIGN : TOKEN_ERROR;
    case '<': return d == '=' ? TOKEN_LESS_EQUAL : d == '>' ? TOKEN_NOT_EQUAL : d == '<' ? TOKEN_SHIFT_LEFT : TOKEN_ERROR;
    case '=': return d == '=' ? TOKEN_EQUAL : TOKEN_ERROR;
    case '>': return d == '=' ? TOKEN_GREATER_EQUAL : d == '>' ? TOKEN_SHIFT_RIGHT : TOKEN_ERROR;
    case '^': return d == '=' ? TOKEN_XOR_ASSIGN : d == '^' ? TOKEN_XOR : TOKEN_ERROR;
    case '|': return d == '|' ? TOKEN_OR : d == '=' ? TOKEN_OR_ASSIGN : TOKEN_ERROR;
    default: return TOKEN_ERROR;
  }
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
// characters never leaves the buffer. The copy lies in the list's block, and the tokens' texts follow
// it, each ended by a zero: every token takes at least one byte of the source and the texts of two
// tokens never share one (an unended string takes two of the blanks), so twice the length and a few
// bytes hold them all (and kSlack more, for a short text written as one word). For the same reason a
// text has at most length + 1 tokens (the end token takes none): up to kTokensInBlock bytes of text the
// token array opens the block with room for them all.
class Scanner {
 public:
  static constexpr size_t kTokensInBlock = 64 * 1024;
  static constexpr size_t kSlack = 8;

  Scanner(STokenList* list, const char* source, size_t length) : m_length(length) {
    bool tokensInBlock = length <= kTokensInBlock;
    size_t tokenBytes = tokensInBlock ? sizeof(SToken) * (length + 1) : 0;
    size_t blockBytes = tokenBytes + length + 4 + 2 * length + 8 + kSlack;
    char* block = blockBytes <= list->scratchBytes ? list->scratch : static_cast<char*>(MEM_ALLOC_NOCLEAR(blockBytes));
    list->block = block;
    m_buffer = block + tokenBytes;
    std::memcpy(m_buffer, source, length);
    std::memcpy(m_buffer + length, "   ", 4);
    m_texts = m_buffer + length + 4;
    if (tokensInBlock) {
      list->items = reinterpret_cast<SToken*>(block);
      list->capacity = static_cast<int32_t>(length + 1);
    } else {
      // About one token for every three or four bytes of everyday code.
      reserve(list, static_cast<int32_t>(length < (1u << 28) ? length / 3 + 8 : 1u << 26));
    }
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
    int32_t kind = twoCharKind(c, b[m_pos + 1]);
    if (kind != TOKEN_ERROR) {
      m_pos += 2;
      return take(list, kind, start, at);
    }
    kind = oneCharKind(c);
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
    if (length <= 8) {
      // A short text moves as one word: the block's last kSlack bytes leave room to read and write it.
      uint64_t word;
      std::memcpy(&word, from, 8);
      std::memcpy(text, &word, 8);
    } else {
      std::memcpy(text, from, length);
    }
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
  if (list->items != reinterpret_cast<SToken*>(list->block)) MEM_FREE(list->items);
  if (list->block != list->scratch) MEM_FREE(list->block);
  char* scratch = list->scratch;
  size_t scratchBytes = list->scratchBytes;
  *list = STokenList{};
  list->scratch = scratch;
  list->scratchBytes = scratchBytes;
}

// The string built-ins of the math family that build edited texts: delete, insert, case, repetition,
// filtering, replacing, and counting. Every result is a new text; arguments are never changed.
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Base/TextRecord.h"
#include "engine/core/Base/UTF8.h"
#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Texts shorter than this are measured by their bytes where only their length is needed.
constexpr size_t kShortText = 64;

// The longest text string_repeat builds, in bytes: with its terminator, the largest block the memory
// manager gives.
constexpr int64_t kMaxRepeatBytes = static_cast<int64_t>(MemoryManager::kMaxBlockSize) - 1;

// A tracked text that grows by doubling; the text is always terminated once something was appended.
struct TextBuilder {
  char* text = nullptr;
  size_t length = 0;
  size_t capacity = 0;

  void Append(const char* bytes, size_t n) {
    if (length + n + 1 > capacity) {
      size_t want = capacity * 2 > length + n + 1 ? capacity * 2 : length + n + 1;
      MemoryManager::ResizeRef(text, want, __FILE__, __LINE__);
      capacity = want;
    }
    if (n) std::memcpy(text + length, bytes, n);
    length += n;
    text[length] = 0;
  }
  void Append(const char* bytes) { Append(bytes, bytes ? std::strlen(bytes) : 0); }
};

char* copyOf(const char* text) { return text ? Math_NewText(text, std::strlen(text)) : nullptr; }

uint32_t mapCase(uint32_t c, bool upper, locale_t locale) {
  if (!locale) return c;
  auto w = static_cast<wint_t>(c);
  if (upper) return iswlower_l(w, locale) ? static_cast<uint32_t>(towupper_l(w, locale)) & 0xFFFFu : c;
  return iswupper_l(w, locale) ? static_cast<uint32_t>(towlower_l(w, locale)) & 0xFFFFu : c;
}

// Whether key is what the three values make: each value (or "\x01" when unset) followed by "\x02".
bool keyMatches(const std::string& key, const char* const values[3]) {
  const char* k = key.c_str();
  for (int i = 0; i < 3; ++i) {
    const char* v = values[i] ? values[i] : "\x01";
    for (; *v; ++v, ++k)
      if (*k != *v) return false;
    if (*k++ != '\x02') return false;
  }
  return *k == 0;
}

// Reads LC_ALL, LC_CTYPE and LANG as getenv finds them (the first entry of each name) in one walk of the
// environment, and notes where they stand in its table, how long the table is and its last entry, and
// how long each value is.
void readCaseVariables(CaseVariables& seen) {
  static constexpr const char* kNames[3] = {"LC_ALL=", "LC_CTYPE=", "LANG="};
  static constexpr size_t kLengths[3] = {7, 9, 5};
  seen = CaseVariables{};
  seen.table = environ;
  int32_t n = 0;
  for (char** entry = environ; entry && *entry; ++entry, ++n) {
    const char* e = *entry;
    if (e[0] != 'L') continue;
    for (int k = 0; k < 3; ++k) {
      if (seen.at[k] >= 0 || std::strncmp(e, kNames[k], kLengths[k]) != 0) continue;
      seen.at[k] = n;
      seen.entry[k] = *entry;
      seen.values[k] = e + kLengths[k];
      seen.lengths[k] = std::strlen(seen.values[k]);
    }
  }
  seen.count = n;
  seen.last = n > 0 ? environ[n - 1] : nullptr;
  // Where each value stands in the key made of them (see userCaseLocale): an unset one is "\x01".
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    seen.keyAt[k] = at;
    at += (seen.values[k] ? seen.lengths[k] : 1) + 1;
  }
}

// Whether the n bytes at a and b are the same: texts of up to 16 bytes, as the variables' values are, by
// two loads of each that may overlap, without a call.
inline bool sameBytes(const char* a, const char* b, size_t n) {
  auto load8 = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  auto load4 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether the variables still stand as seen: the same table, as long (its terminator where it was and
// the same last entry: the C library appends what it adds and closes up what it removes), each variable
// in the same entry, and each set one's text still its part of key, byte for byte. A table never shrinks
// in place, so reading it up to its old length is safe.
bool caseVariablesUnchanged(const CaseVariables& seen, const std::string& key) {
  if (!environ || environ != seen.table || seen.count < 0) return false;
  if (environ[seen.count] != nullptr || (seen.count > 0 && environ[seen.count - 1] != seen.last)) return false;
  for (int k = 0; k < 3; ++k) {
    if (seen.at[k] < 0) continue;
    if (environ[seen.at[k]] != seen.entry[k]) return false;
    // The text and its terminator: a value written over in place is caught by either.
    size_t n = seen.lengths[k];
    if (!sameBytes(seen.values[k], key.data() + seen.keyAt[k], n) || seen.values[k][n] != 0) return false;
  }
  return true;
}

// The classification after the variables were seen to move: read again, and made anew when their texts
// changed.
[[gnu::noinline]] const CaseLocale& remadeCaseLocale(StringState& state) {
  CaseLocale& cached = state.cases;
  std::string& cachedKey = state.casesKey;
  readCaseVariables(state.casesSeen);
  const char* const* values = state.casesSeen.values;
  if (cached.locale && keyMatches(cachedKey, values)) return cached;
  std::string key;
  for (int k = 0; k < 3; ++k) {
    key += values[k] ? values[k] : "\x01";
    key += '\x02';
  }
  if (cached.locale) freelocale(cached.locale);
  locale_t made = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!made) made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!made) made = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  cached.locale = made;
  for (uint32_t c = 0; c < 128; ++c) {
    cached.upper[c] = static_cast<uint16_t>(mapCase(c, true, made));
    cached.lower[c] = static_cast<uint16_t>(mapCase(c, false, made));
    cached.upperByte[c] = cached.upper[c] < 128 ? static_cast<uint8_t>(cached.upper[c]) : 0;
    cached.lowerByte[c] = cached.lower[c] < 128 ? static_cast<uint8_t>(cached.lower[c]) : 0;
  }
  cached.plainOneByte = true;
  for (uint32_t c = 1; c < 128; ++c) {
    uint32_t lower = c >= 'A' && c <= 'Z' ? c + 32 : c, upper = c >= 'a' && c <= 'z' ? c - 32 : c;
    if (cached.lowerByte[c] != lower || cached.upperByte[c] != upper) cached.plainOneByte = false;
  }
  cachedKey = key;
  return cached;
}

// The user's default character classification (from LC_ALL, LC_CTYPE or LANG), made again only when those
// change. It never becomes the process's locale. A name that is not installed falls back to "C.UTF-8",
// then to "C".
const CaseLocale& userCaseLocale() {
  StringState& state = Math_StringState();
  if (state.cases.locale && caseVariablesUnchanged(state.casesSeen, state.casesKey)) return state.cases;
  return remadeCaseLocale(state);
}

int encodedLength(uint32_t c) { return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3); }

// The character at p, p moved past it: a one-byte character read here, any other by the UTF-8 reader.
inline uint32_t nextChar(const char*& p) {
  auto lead = static_cast<uint8_t>(*p);
  if (lead < 0x80) {
    ++p;
    return lead;
  }
  return UTF8_GetChar(&p);
}

// The plain map of eight one-byte characters (each below 0x80) to upper or lower case at once: the bytes of
// the letters of the other case (each byte's top bit set where it lies in that range, without a carry into
// the next byte) have their case bit flipped.
inline uint64_t plainCaseWord(uint64_t x, bool upper) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t from = x + kOnes * (upper ? 0x80 - 'a' : 0x80 - 'A');
  uint64_t past = x + kOnes * (upper ? 0x80 - 'z' - 1 : 0x80 - 'Z' - 1);
  return x ^ (((from & ~past) & (kOnes * 0x80)) >> 2);
}

// The plain map of a text of length bytes (8 or more) into out, eight at a time, the last eight overlapping
// the ones before; false, with out partly written, where a byte is 0x80 or more.
bool plainCaseWords(const char* text, char* out, size_t length, bool upper) {
  auto word = [&](size_t at) {
    uint64_t x;
    std::memcpy(&x, text + at, 8);
    if (x & 0x8080808080808080u) return false;
    x = plainCaseWord(x, upper);
    std::memcpy(out + at, &x, 8);
    return true;
  };
  for (size_t at = 0; at + 8 <= length; at += 8)
    if (!word(at)) return false;
  return length % 8 == 0 || word(length - 8);
}

// text with each character mapped to upper or lower case. Characters that keep their code point keep
// their bytes too. One-byte characters are mapped through the classification's own table.
char* changeCase(const char* text, bool upper) {
  const CaseLocale& cases = userCaseLocale();
  const uint16_t* table = upper ? cases.upper : cases.lower;
  // A text of one-byte characters that map to one-byte characters is mapped in one pass into a block of
  // its own size, or of the whole room of a short text (see TextRecord.h) where it is one; any other byte
  // sends it the general way.
  size_t length = strnlen(text, kShortText);
  if (length == kShortText) length = Math_Measure(text).bytes;
  const uint8_t* bytes = upper ? cases.upperByte : cases.lowerByte;
  bool roomy = length < TEXT_RECORD_ROOMY_BYTES;
  auto* quick = static_cast<char*>(MEM_ALLOC_NOCLEAR(roomy ? TEXT_RECORD_ROOMY_BYTES : length + 1));
  size_t done = cases.plainOneByte && length >= 8 && plainCaseWords(text, quick, length, upper) ? length : 0;
  for (auto* p = reinterpret_cast<const uint8_t*>(text); done < length; ++done) {
    uint8_t c = p[done];
    if (c >= 0x80 || !bytes[c]) break;
    quick[done] = static_cast<char>(bytes[c]);
  }
  if (done == length) {
    quick[done] = '\0';
    // A short text records its length in its roomy block, so that copies into it and compares of it with
    // other such texts take their quick paths; a short text records nothing else.
    if (roomy) *TextRecord_Word(quick) = TEXT_RECORD_ROOMY | static_cast<uint32_t>(length + 1);
    else Math_RecordText(quick, done, true);
    return quick;
  }
  MEM_FREE(quick);
  auto map = [&](uint32_t c) { return c < 128 ? table[c] : mapCase(c, upper, cases.locale); };
  size_t size = 0;
  for (const char* p = text; *p;) {
    const char* start = p;
    uint32_t c = nextChar(p);
    uint32_t mapped = map(c);
    size += mapped == c ? static_cast<size_t>(p - start) : static_cast<size_t>(encodedLength(mapped));
  }
  auto* out = static_cast<char*>(MEM_ALLOC(size + 1));
  char* end = out;
  for (const char* p = text; *p;) {
    const char* start = p;
    uint32_t c = nextChar(p);
    uint32_t mapped = map(c);
    if (mapped == c) {
      std::memcpy(end, start, static_cast<size_t>(p - start));
      end += p - start;
    } else {
      UTF8_PutChar(&end, mapped);
    }
  }
  return out;
}

// The text form of string_lower and string_upper: a short text of one-byte characters that map to
// one-byte characters, stored into into's own block where it fits; false for any other argument.
bool caseText(SValue* into, int32_t argc, const SValue* args, bool upper) {
  if (argc != 1 || Value_Kind(&args[0]) != KIND_STRING || !args[0].value.text) return false;
  const char* text = args[0].value.text;
  // A character alone, the common case, is measured without a call.
  size_t length = !text[0] ? 0 : !text[1] ? 1 : strnlen(text, kShortText);
  if (length == 0 || length == kShortText) return false;
  const CaseLocale& cases = userCaseLocale();
  const uint8_t* bytes = upper ? cases.upperByte : cases.lowerByte;
  char mapped[kShortText];
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c >= 0x80 || !bytes[c]) return false;
    mapped[i] = static_cast<char>(bytes[c]);
  }
  Math_StoreText(into, mapped, length, true);
  return true;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The letters and/or digits of a string argument, in order; the empty result for anything else.
void filter(SValue& result, int32_t argc, const SValue* args, bool letters, bool digits) {
  const char* text = argc == 1 ? Math_ArgText(args[0]) : nullptr;
  if (!text) {
    Math_SetText(result, nullptr);
    return;
  }
  auto* out = static_cast<char*>(MEM_ALLOC(std::strlen(text) + 1));
  char* end = out;
  for (; *text; ++text) {
    if ((letters && isLetter(*text)) || (digits && isDigit(*text))) *end++ = *text;
  }
  Math_SetText(result, out);
}

void replace(SValue& result, const SValue* args, bool all) {
  const char* text = Math_ArgText(args[0]);
  const char* sub = Math_ArgText(args[1]);
  const char* replacement = Math_ArgText(args[2]);
  Math_SetText(result, text && sub && replacement ? String_Replace(text, sub, replacement, all) : nullptr);
}

// The bytes [from, to) of count characters from character position begin of text; false, with nothing
// set, when begin lies outside the text or count is below 1. Only the characters up to `to` are walked: a
// begin at or past the end is found by the walk falling short of it or stopping on the terminator.
bool deletedRange(const char* text, int64_t begin, int64_t count, const char** from, const char** to) {
  if (!text || begin < 0 || count < 1) return false;
  *from = text;
  if (UTF8_Advance(from, begin) < begin || !**from) return false;
  *to = *from;
  UTF8_Advance(to, count);
  return true;
}

}  // namespace

void String_DeleteChars(char* text, int64_t begin, int64_t count) {
  const char *from, *to;
  if (!deletedRange(text, begin, count, &from, &to)) return;
  std::memmove(const_cast<char*>(from), to, std::strlen(to) + 1);
  // A tracked block's record spoke of the longer text.
  if (MemoryManager::BlockSize(text) != 0) *TextRecord_Word(text) = 0;
}

char* String_Replace(const char* text, const char* sub, const char* replacement, bool all) {
  if (!text || !*text) return nullptr;
  TextBuilder out;
  out.Append("", 0);
  int32_t subLength = UTF8_Length(sub);
  const char* rest = text;
  for (;;) {
    const char* match = String_FindMatch(sub, rest, nullptr);
    if (!match) {
      out.Append(rest);
      break;
    }
    out.Append(rest, static_cast<size_t>(match - rest));
    out.Append(replacement);
    rest = String_SkipChars(match, subLength);
    if (!all) {
      out.Append(rest);
      break;
    }
    if (!*rest) break;
  }
  return out.text;
}

namespace {

// A range of text from begin (from 0) of count characters (at least 1) near its start, read up to its end
// only while its bytes are one-byte characters, and the tail after it measured by its bytes alone where
// what is kept is short: 1 with where the tail starts and its byte count, -1 when the range starts past
// the text, 0 for any other range.
[[gnu::always_inline]] inline int nearKept(const char* text, int64_t begin, int64_t count, const char** tail,
                                           size_t* tailBytes) {
  if (begin + count > static_cast<int64_t>(kShortText)) return 0;
  int64_t k = Math_OneBytePrefix(text, begin + count);
  if (k < 0) return 0;
  if (begin >= k) return -1;
  // Measured no further than a short text could reach: a long text's tail is left to its measure.
  size_t limit = kShortText - static_cast<size_t>(begin);
  size_t rest = strnlen(text + k, limit);
  if (rest >= limit) return 0;
  *tail = text + k;
  *tailBytes = rest;
  return 1;
}

// The parts of a text that string_delete keeps (arguments of a string with text and a range that starts
// inside it): the head's byte count, where the tail starts and its byte count, and (when asked) the
// characters kept; false for any other case. Whether the kept characters are all one-byte ones, and how
// many they are, is told only of a kept text of kShortText bytes or more: a shorter one's record keeps
// neither.
// Written into both string_delete's forms, whose registers it then shares.
[[gnu::always_inline]] inline bool keptParts(const SValue* args, size_t* head, const char** tail, size_t* tailBytes,
                                             bool* oneByte, int64_t* keptChars = nullptr) {
  const char* text = args[0].value.text;
  int64_t begin = static_cast<int64_t>(Math_ArgWhole(args[1])) - 1;
  int64_t count = Math_ArgWhole(args[2]);
  if (!text || begin < 0 || count < 1) return false;
  if (int near = nearKept(text, begin, count, tail, tailBytes)) {
    if (near < 0) return false;
    *head = static_cast<size_t>(begin);
    *oneByte = false;
    if (keptChars) *keptChars = -1;
    return true;
  }
  // Only the characters up to the end of the range are walked, from the text's measure.
  TextSpan span = Math_Measure(text);
  if (begin >= span.chars) return false;
  const char* from = Math_CharAddress(span, begin);
  const char* to = from;
  int64_t deleted = count < span.chars - begin ? count : span.chars - begin;
  if (span.oneByte) to += deleted;
  else deleted = UTF8_Advance(&to, count);
  if (keptChars) *keptChars = span.chars - deleted;
  *head = static_cast<size_t>(from - text);
  *tail = to;
  *tailBytes = span.bytes - static_cast<size_t>(to - text);
  *oneByte = span.oneByte;
  return true;
}

// A new text of the head bytes of text and the tail that follows the deleted range, each copied once.
char* joined(const char* text, size_t head, const char* tail, size_t tailBytes, bool oneByte) {
  auto* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(head + tailBytes + 1));
  std::memcpy(out, text, head);
  std::memcpy(out + head, tail, tailBytes + 1);
  Math_RecordText(out, head + tailBytes, oneByte);
  return out;
}

}  // namespace

BUILTIN(F_StringDelete) {
  if (Value_Kind(&args[0]) != KIND_STRING) {
    Math_SetText(result, nullptr);
    return;
  }
  const char* text = args[0].value.text;
  size_t head, tailBytes;
  const char* tail;
  bool oneByte;
  if (!keptParts(args, &head, &tail, &tailBytes, &oneByte)) {
    Math_SetText(result, copyOf(text));
    return;
  }
  Math_SetText(result, joined(text, head, tail, tailBytes, oneByte));
}

namespace {

// string_delete's text form past its common case.
[[gnu::noinline]] bool deleteTextApart(SValue* into, const SValue* args) {
  size_t head, tailBytes;
  const char* tail;
  bool oneByte;
  int64_t keptChars;
  if (Value_Kind(&args[0]) != KIND_STRING || !keptParts(args, &head, &tail, &tailBytes, &oneByte, &keptChars))
    return false;
  char* text = args[0].value.text;
  if (Value_Kind(into) == KIND_STRING && into->value.text == text) {
    // The variable read is the one stored into: a deleted front is dropped from its block, the rest
    // staying where it lies; any other range, and a rest shorter than kShortText, closes up in place
    // (moving so few bytes costs less than the block's bookkeeping of a dropped front).
    auto dropped = static_cast<size_t>(tail - text);
    bool drop = head == 0 && tailBytes >= kShortText;
    char* rest = drop ? MemoryManager::DropFront(text, dropped, dropped + tailBytes + 1) : nullptr;
    if (!rest) {
      std::memmove(text + head, tail, tailBytes + 1);
      if (Math_KnownBlockSize(Math_StringState().lastClosed, text)) *TextRecord_Word(text) = 0;
      rest = text;
    }
    into->value.text = rest;
    Math_RecordMeasured(rest, head + tailBytes, keptChars, oneByte);
    return true;
  }
  char* out = joined(text, head, tail, tailBytes, oneByte);
  Value_Free(into);
  Value_SetStringOwned(into, out);
  return true;
}

}  // namespace

bool F_StringDelete_Text(SValue* into, int32_t, const SValue* args) {
  // The common case, in the few registers it needs: a near range cut from the variable read, which is
  // the one stored into, keeping a short text that closes up in place (its record then keeps nothing).
  char* text = args[0].value.text;
  if (Value_Kind(&args[0]) == KIND_STRING && text && Value_Kind(into) == KIND_STRING && into->value.text == text) {
    int64_t begin = static_cast<int64_t>(Math_ArgWhole(args[1])) - 1;
    int64_t count = Math_ArgWhole(args[2]);
    const char* tail;
    size_t tailBytes;
    if (begin >= 0 && count >= 1 && nearKept(text, begin, count, &tail, &tailBytes) > 0) {
      std::memmove(text + begin, tail, tailBytes + 1);
      if (Math_KnownBlockSize(Math_StringState().lastClosed, text)) *TextRecord_Word(text) = 0;
      return true;
    }
  }
  return deleteTextApart(into, args);
}

BUILTIN(F_StringInsert) {
  const char* sub = Math_ArgText(args[0]);
  if (!sub || Value_Kind(&args[1]) != KIND_STRING) {
    Math_SetText(result, nullptr);
    return;
  }
  const char* text = args[1].value.text;
  if (!*sub) {
    Math_SetText(result, copyOf(text));
    return;
  }
  if (!text) text = "";
  int64_t position = static_cast<int64_t>(Math_ArgRound(args[2])) - 1;
  if (position < 0) position = 0;
  // The position is found from the text's measure; one past the end inserts there.
  TextSpan span = Math_Measure(text);
  TextSpan inserted = Math_Measure(sub);
  const char* split = Math_CharAddress(span, position);
  size_t head = static_cast<size_t>(split - text);
  size_t middle = inserted.bytes;
  size_t tail = span.bytes - head;
  auto* out = static_cast<char*>(MEM_ALLOC(head + middle + tail + 1));
  std::memcpy(out, text, head);
  std::memcpy(out + head, sub, middle);
  std::memcpy(out + head + middle, split, tail);
  Math_RecordText(out, head + middle + tail, span.oneByte && inserted.oneByte);
  Math_SetText(result, out);
}

BUILTIN(F_StringLower) {
  const char* text = Math_ArgText(args[0]);
  Math_SetText(result, text ? changeCase(text, false) : nullptr);
}

BUILTIN(F_StringUpper) {
  const char* text = Math_ArgText(args[0]);
  Math_SetText(result, text ? changeCase(text, true) : nullptr);
}

bool F_StringLower_Text(SValue* into, int32_t argc, const SValue* args) { return caseText(into, argc, args, false); }

bool F_StringUpper_Text(SValue* into, int32_t argc, const SValue* args) { return caseText(into, argc, args, true); }

BUILTIN(F_StringRepeat) {
  const char* text = Math_ArgText(args[0]);
  if (!text || !*text) {
    Math_SetText(result, nullptr);
    return;
  }
  int64_t count = Math_ArgRound(args[1]);
  auto length = static_cast<int64_t>(std::strlen(text));
  // A count below 1, or a text too long to hold, gives an empty text.
  if (count < 1 || length > kMaxRepeatBytes / count) {
    Math_SetText(result, Math_NewText("", 0));
    return;
  }
  auto total = static_cast<size_t>(length * count);
  auto* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(total + 1));
  // The copies made so far are copied again: as many copies as there are doublings.
  std::memcpy(out, text, static_cast<size_t>(length));
  for (size_t done = static_cast<size_t>(length); done < total;) {
    size_t more = done < total - done ? done : total - done;
    std::memcpy(out + done, out, more);
    done += more;
  }
  out[total] = '\0';
  Math_RecordText(out, total, Math_Measure(text).oneByte);
  Math_SetText(result, out);
}

BUILTIN(F_StringLetters) { filter(result, argc, args, true, false); }

BUILTIN(F_StringDigits) { filter(result, argc, args, false, true); }

BUILTIN(F_StringLettersdigits) { filter(result, argc, args, true, true); }

BUILTIN(F_StringReplace) { replace(result, args, false); }

BUILTIN(F_StringReplaceAll) { replace(result, args, true); }

BUILTIN(F_StringCount) {
  const char* sub = Math_ArgText(args[0]);
  const char* text = Math_ArgText(args[1]);
  if (!sub || !text || !*sub || !*text) return;
  int32_t count = 0;
  for (const char* at = std::strstr(text, sub); at; at = std::strstr(at + 1, sub)) ++count;
  Value_SetReal(&result, count);
}

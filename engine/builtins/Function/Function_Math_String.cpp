// The string built-ins of the math family that convert, measure, search and read: real and text forms,
// characters and code points, lengths, positions, copies and byte access. Positions are 1-based
// characters of UTF-8 text; only the byte built-ins count bytes.
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/UTF8.h"
#include "engine/builtins/Function/Function_Math.h"
#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// string_length counts a text of one-byte characters shorter than this itself, as it reads it; a longer
// one pays these reads before it is measured, so the bound stays at the length of a name or a word.
constexpr size_t kCountedText = 16;
// string_pos reads this many bytes of a text itself for a short needle of one-byte characters before it
// searches; the needle is short while it has at most kShortNeedle of them.
constexpr size_t kSearchedText = 32;
constexpr size_t kShortNeedle = 8;
// string_copy reads a range that ends this near the start without measuring the text.
constexpr size_t kNearRange = 64;

// The "C" locale, made once, for number parsing and printing that must not depend on the user's locale.
locale_t cLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the longest leading decimal number (sign, digits, '.', exponent) of text; 0 when none.
size_t numberPrefix(const char* text) {
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  while (isDigit(text[i])) ++i, ++digits;
  if (text[i] == '.') {
    ++i;
    while (isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (text[i] == 'e' || text[i] == 'E') {
    size_t j = i + 1;
    if (text[j] == '+' || text[j] == '-') ++j;
    if (isDigit(text[j])) {
      while (isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// real of a text: non-ASCII characters dropped, codes <= 32 trimmed from both ends, then the leading
// number read in the "C" locale (0 when there is none).
double parseReal(const char* text) {
  // A whole number of up to 15 digits (exact in a double, so strtod gives the same) after blanks, with a
  // sign and an ASCII end that no number goes on with, is read without the copy; any other text, one with
  // a byte of 0x80 or more where it matters included, takes the general way.
  const char* at = text;
  while (*at && static_cast<unsigned char>(*at) <= 32) ++at;
  bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  const char* digits = at;
  int64_t whole = 0;
  while (isDigit(*at) && at - digits < 16) whole = whole * 10 + (*at++ - '0');
  auto end = static_cast<unsigned char>(*at);
  if (at > digits && at - digits <= 15 && end < 0x80 && !isDigit(*at) && end != '.' && end != 'e' && end != 'E') {
    auto value = static_cast<double>(whole);
    return negative ? -value : value;
  }
  char* ascii = String_StripNonAscii(text);
  char* begin = ascii;
  while (*begin && static_cast<unsigned char>(*begin) <= 32) ++begin;
  size_t length = numberPrefix(begin);
  begin[length] = 0;
  double value = length ? strtod_l(begin, nullptr, cLocale()) : 0.0;
  MEM_FREE(ascii);
  return value;
}

// The longest text string_format prints, in bytes: with its terminator, the largest block the memory
// manager gives.
constexpr int64_t kMaxFormatBytes = static_cast<int64_t>(MemoryManager::kMaxBlockSize) - 1;

// v printed with the C fixed-point format of field width W and D decimals, in the "C" locale. A text
// longer than kMaxFormatBytes is empty; a width or decimals count past it is not even printed.
char* formatFixed(double v, int32_t width, int32_t decimals) {
  if (std::abs(static_cast<int64_t>(width)) > kMaxFormatBytes || decimals > kMaxFormatBytes)
    return Math_NewText("", 0);
  locale_t previous = uselocale(cLocale());
  // Printed once into room on the stack; only a longer text is printed again into its own block.
  char room[64];
  int n = std::snprintf(room, sizeof room, "%*.*f", width, decimals, v);
  if (n > kMaxFormatBytes) n = 0;
  char* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(n > 0 ? static_cast<size_t>(n) + 1 : 1));
  if (n <= 0) text[0] = 0;
  else if (static_cast<size_t>(n) < sizeof room) std::memcpy(text, room, static_cast<size_t>(n) + 1);
  else std::snprintf(text, static_cast<size_t>(n) + 1, "%*.*f", width, decimals, v);
  uselocale(previous);
  return text;
}

// The one-character text of chr: up to 0x7F one byte (its low 7 bits; 0 gives an empty text), up to
// 0x7FF two bytes, otherwise three bytes from the low 16 bits.
char* characterText(int32_t code) {
  if (code > 0 && code <= 0x7F) {
    auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(2));
    text[0] = static_cast<char>(code);
    text[1] = '\0';
    return text;
  }
  char bytes[3];
  char* end = bytes;
  if (code <= 0x7F) {
    if ((code & 0x7F) != 0) *end++ = static_cast<char>(code & 0x7F);
  } else if (code <= 0x7FF) {
    UTF8_PutChar(&end, static_cast<uint32_t>(code));
  } else {
    uint32_t c = static_cast<uint32_t>(code) & 0xFFFFu;
    *end++ = static_cast<char>(0xE0 | (c >> 12));
    *end++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *end++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return Math_NewText(bytes, static_cast<size_t>(end - bytes));
}

bool kindIs(const SValue& v, ValueKind kind) { return Value_Kind(&v) == kind; }

// The character string_char_at reads (arguments checked): its first byte and its end, the same when the
// position lies past the text.
[[gnu::always_inline]] inline const char* characterAt(const SValue* args, const char** end, bool* oneByte) {
  int32_t index = Math_ArgWhole(args[1]);
  const char* text = Math_ArgText(args[0]);
  // The long one-byte text measured last is read by its record's length, without the measure's call;
  // any other long text measured last is measured without its block asked of again.
  const KnownBlock& last = Math_StringState().lastLong;
  TextSpan span;
  if (Math_IsLastLong(last, text)) {
    size_t known;
    if (Math_LastLongOneByte(last, text, &known)) {
      auto i = static_cast<size_t>((index > 1 ? index : 1) - 1);
      const char* at = text + (i < known ? i : known);
      *oneByte = true;
      *end = *at ? at + 1 : at;
      return at;
    }
    span = Math_MeasureLastLong(text);
  } else {
    span = Math_Measure(text);
  }
  const char* at = Math_CharAddress(span, (index > 1 ? index : 1) - 1);
  *oneByte = span.oneByte;
  *end = !*at ? at : span.oneByte ? at + 1 : String_SkipChars(at, 1);
  return at;
}

// A range near the start of a text, read up to its end only, not measured with the rest of the text, while
// its bytes are one-byte characters (a text that ends before the range's end ends the copy there): 1 with
// its first byte and byte count, -1 when the start lies past the text, 0 for any other range.
[[gnu::always_inline]] inline int nearRange(const char* text, int64_t start, int64_t n, const char** first,
                                            size_t* bytes) {
  if (start + n > static_cast<int64_t>(kNearRange)) return 0;
  int64_t k = Math_OneBytePrefix(text, start + n);
  if (k < 0) return 0;
  if (start > k) return -1;
  *first = text + start;
  *bytes = static_cast<size_t>(k - start);
  return 1;
}

// The start and count of string_copy's range (arguments checked), from 0 and at least 0.
[[gnu::always_inline]] inline void rangeOf(const SValue* args, int64_t* start, int64_t* n) {
  int32_t index = Math_ArgWhole(args[1]);
  int32_t count = Math_ArgWhole(args[2]);
  *start = (index > 1 ? index : 1) - 1;
  *n = count > 0 ? count : 0;
}

// The characters string_copy copies (arguments checked): their first byte and byte count, from the
// text's measure, and (when asked) their count; false when the start lies past the text.
// Written into both string_copy's forms, whose registers it then shares.
[[gnu::always_inline]] inline bool copiedRange(const SValue* args, const char** first, size_t* bytes, bool* oneByte,
                                               int64_t* chars = nullptr) {
  int64_t start, n;
  rangeOf(args, &start, &n);
  const char* text = Math_ArgText(args[0]);
  if (int near = nearRange(text, start, n, first, bytes)) {
    if (near < 0) return false;
    if (chars) *chars = static_cast<int64_t>(*bytes);
    *oneByte = true;
    return true;
  }
  // A range of the long one-byte text measured last is cut by its record's length, without the measure's call.
  size_t known;
  if (Math_KnownOneByteLength(text, &known)) {
    auto length = static_cast<int64_t>(known);
    if (start > length) return false;
    int64_t copied = n < length - start ? n : length - start;
    *first = text + start;
    if (chars) *chars = copied;
    *bytes = static_cast<size_t>(copied);
    *oneByte = true;
    return true;
  }
  TextSpan span = Math_Measure(text);
  if (start > span.chars) return false;
  *first = Math_CharAddress(span, start);
  const char* end = *first;
  int64_t copied = n < span.chars - start ? n : span.chars - start;
  if (span.oneByte) end += copied;
  else copied = UTF8_Advance(&end, n);
  if (chars) *chars = copied;
  *bytes = static_cast<size_t>(end - *first);
  *oneByte = span.oneByte;
  return true;
}

bool copyArguments(int32_t argc, const SValue* args) {
  return argc == 3 && kindIs(args[0], KIND_STRING) && kindIs(args[1], KIND_REAL) && kindIs(args[2], KIND_REAL);
}

}  // namespace

const char* String_SkipChars(const char* text, int64_t index) {
  if (index > 0) UTF8_Advance(&text, index);
  return text;
}

char* String_StripNonAscii(const char* text) {
  if (!text) text = "";
  char* out = static_cast<char*>(MEM_ALLOC(std::strlen(text) + 1));
  char* end = out;
  while (*text) {
    uint16_t c = UTF8_GetChar(&text);
    if (c != 0 && c < 128) *end++ = static_cast<char>(c);
  }
  return out;
}

namespace {

// Whether text starts with the n characters of sub, whose first byte ascii of them are one-byte
// characters: bytes equal over those are the same characters, a one-byte character of text that differs
// from sub's is another character, and only a longer (perhaps malformed) one is decoded to be compared.
bool startsWith(const char* text, const char* sub, size_t ascii, int32_t n) {
  size_t k = 0;
  while (k < ascii && text[k] == sub[k]) ++k;
  if (k == ascii && sub[k] == '\0') return true;
  if (k < ascii && static_cast<uint8_t>(text[k]) < 0x80) return false;
  return UTF8_CompareN(text, sub, n) == 0;
}

// The first byte from text that may start a match of a sub whose first character is the one-byte first:
// one equal to it, one of a longer character, or the terminator. Past the first few, eight bytes at a time
// while they are all other one-byte characters, within windows known to hold no terminator.
const char* nextCandidate(const char* text, uint8_t first) {
  constexpr size_t kWindow = 256;
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // A short text, or a near candidate, is found byte by byte.
  for (int32_t k = 0; k < 16; ++k, ++text) {
    auto c = static_cast<uint8_t>(*text);
    if (c == 0 || c == first || c >= 0x80) return text;
  }
  const uint64_t pattern = kOnes * first;
  for (;;) {
    size_t available = strnlen(text, kWindow);
    const char* end = text + available;
    for (; end - text >= 8; text += 8) {
      uint64_t word;
      std::memcpy(&word, text, 8);
      uint64_t equal = word ^ pattern;
      if (((equal - kOnes) & ~equal & kHighs) | (word & kHighs)) break;
    }
    while (text < end && static_cast<uint8_t>(*text) != first && static_cast<uint8_t>(*text) < 0x80) ++text;
    if (text < end || available < kWindow) return text;
  }
}

}  // namespace

const char* String_FindMatch(const char* sub, const char* text, int32_t* position) {
  if (!sub || !text || !*sub || !*text) return nullptr;
  size_t ascii = 0;
  while (sub[ascii] && static_cast<uint8_t>(sub[ascii]) < 0x80) ++ascii;
  int32_t n = sub[ascii] ? UTF8_Length(sub) : static_cast<int32_t>(ascii);
  const char* second = sub;
  uint16_t first = UTF8_GetChar(&second);
  if (ascii > 0) {
    // The one-byte characters that cannot start a match are passed over at once, each counted.
    for (int32_t at = 0;; ++at) {
      const char* next = nextCandidate(text, static_cast<uint8_t>(first));
      at += static_cast<int32_t>(next - text);
      text = next;
      if (!*text) return nullptr;
      if (startsWith(text, sub, ascii, n)) {
        if (position) *position = at;
        return text;
      }
      if (static_cast<uint8_t>(*text) < 0x80) ++text;
      else UTF8_GetChar(&text);
    }
  }
  for (int32_t at = 0; *text; ++at) {
    auto lead = static_cast<uint8_t>(*text);
    // A one-byte character is its own code point: only one equal to sub's first can start a match.
    if ((lead >= 0x80 || lead == first) && startsWith(text, sub, ascii, n)) {
      if (position) *position = at;
      return text;
    }
    if (lead < 0x80) ++text;
    else UTF8_GetChar(&text);
  }
  return nullptr;
}

int32_t String_FindChar(const char* sub, const char* text) {
  int32_t position = -1;
  return String_FindMatch(sub, text, &position) ? position : -1;
}

char* Value_ToNewString(const SValue* value) { return Value_ToText(value); }

int32_t F_Ord_Direct(const char* text) {
  if (!text) return 0;
  // A one-byte character (the terminator of an empty text too) is its own code, without the decoder's call.
  auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return lead;
  return UTF8_GetChar(&text);
}

BUILTIN(F_Real) {
  const SValue& v = args[0];
  switch (Value_Kind(&v)) {
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64:
      Value_SetReal(&result, Math_ArgReal(v));
      return;
    case KIND_STRING:
      Value_SetReal(&result, v.value.text ? parseReal(v.value.text) : 0.0);
      return;
    default:
      return;
  }
}

BUILTIN(F_String) { Math_SetText(result, Value_ToText(&args[0])); }

BUILTIN(F_StringFormat) {
  if (kindIs(args[0], KIND_STRING)) {
    Math_SetText(result, args[0].value.text ? Math_NewText(args[0].value.text, std::strlen(args[0].value.text))
                                            : nullptr);
    return;
  }
  int64_t total = Convert_RealToInt32(Math_ArgReal(args[1]));
  int32_t decimals = Convert_RealToInt32(Math_ArgReal(args[2]));
  int64_t width = total - decimals;
  if (width > INT32_MAX) width = INT32_MAX;
  if (width < -INT32_MAX) width = -INT32_MAX;
  // A negative decimals count prints no decimals.
  Math_SetText(result, formatFixed(Math_ArgReal(args[0]), static_cast<int32_t>(width), decimals < 0 ? 0 : decimals));
}

BUILTIN(F_Chr) { Math_SetText(result, characterText(Convert_RealToInt32(Math_ArgReal(args[0])))); }

BUILTIN(F_AnsiChar) {
  char byte = static_cast<char>(Math_ArgRound(args[0]) & 0xFF);
  Math_SetText(result, Math_NewText(&byte, byte ? 1 : 0));
}

BUILTIN(F_Ord) { Value_SetReal(&result, F_Ord_Direct(Math_ArgText(args[0]))); }

namespace {

// string_length of a text argument (null: no text).
// The character count of a text from its measure, apart from the common paths of lengthOf.
[[gnu::noinline]] double measuredLength(const char* text) { return static_cast<double>(Math_Measure(text).chars); }

[[gnu::always_inline]] inline double lengthOf(const char* text) {
  if (!text) return 0.0;
  // The long text measured last is measured again through its block's record at once. A short text of
  // one-byte characters is counted as it is read, its terminator found on the way; any other is measured
  // (a long one once, through its block's record).
  const KnownBlock& last = Math_StringState().lastLong;
  size_t known;
  if (text == last.block) {
    if (MemoryManager::ForgottenBlocksAt(text) == last.forgotten && Math_LastLongOneByte(last, text, &known))
      return static_cast<double>(known);
    return measuredLength(text);
  }
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t n = 0;
  while (n < kCountedText && static_cast<uint8_t>(p[n] - 1) < 0x7F) ++n;
  if (n < kCountedText && p[n] == 0) return static_cast<double>(n);
  return measuredLength(text);
}

// string_pos of a needle of n (2 to kShortNeedle) one-byte characters in the first kSearchedText bytes of a
// text while they are one-byte characters: the 1-based place of its first byte, 0 when the text ends
// without it, or -1 when a longer character of the text comes first (or it is not found by then), for the
// search to decode. Every byte before the place matched a needle's byte or was read as a one-byte
// character, so the place counts characters.
[[gnu::noinline]] double shortNeedleAt(const uint8_t* s, size_t n, const uint8_t* p) {
  for (size_t k = 0; k < kSearchedText; ++k) {
    uint8_t c = p[k];
    if (c == s[0]) {
      size_t j = 1;
      while (j < n && p[k + j] == s[j]) ++j;
      if (j == n) return static_cast<double>(k + 1);
      c = p[k + j];  // the byte that differs: the end finds none, a longer character goes to the search
    }
    if (static_cast<uint8_t>(c - 1) >= 0x7F) return c == 0 ? 0.0 : -1.0;
  }
  return -1.0;
}

// string_pos of text arguments (null: no text).
double positionOf(const char* sub, const char* text) {
  // One one-byte character sought at the start of a text of one-byte characters: its place is its byte's,
  // found as the text is read, up to its end or the first longer character (the search then runs).
  if (sub && text && static_cast<uint8_t>(sub[0] - 1) < 0x7F) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const auto* s = reinterpret_cast<const uint8_t*>(sub);
    if (sub[1] == '\0') {
      for (size_t k = 0; k < kSearchedText; ++k) {
        if (p[k] == s[0]) return static_cast<double>(k + 1);
        if (static_cast<uint8_t>(p[k] - 1) >= 0x7F) {
          if (p[k] != 0) break;
          return 0.0;
        }
      }
    } else {
      // A few more: read the same way, with the needle's bytes compared where its first one is found.
      size_t n = 1;
      while (n < kShortNeedle && static_cast<uint8_t>(s[n] - 1) < 0x7F) ++n;
      if (s[n] == 0) {
        double place = shortNeedleAt(s, n, p);
        if (place >= 0) return place;
      }
    }
  }
  return String_FindChar(sub, text) + 1;
}

}  // namespace

BUILTIN(F_StringLength) { Value_SetReal(&result, lengthOf(Math_ArgText(args[0]))); }

BUILTIN(F_StringByteLength) {
  const char* text = Math_ArgText(args[0]);
  Value_SetReal(&result, text ? static_cast<double>(Math_Measure(text).bytes) : 0.0);
}

BUILTIN(F_StringPos) { Value_SetReal(&result, positionOf(Math_ArgText(args[0]), Math_ArgText(args[1]))); }

bool F_StringLength_Read(double* out, int32_t, const SValue* args) {
  *out = lengthOf(Math_ArgText(args[0]));
  return true;
}

bool F_StringPos_Read(double* out, int32_t, const SValue* args) {
  *out = positionOf(Math_ArgText(args[0]), Math_ArgText(args[1]));
  return true;
}

bool F_Ord_Read(double* out, int32_t, const SValue* args) {
  *out = F_Ord_Direct(Math_ArgText(args[0]));
  return true;
}

BUILTIN(F_StringCopy) {
  if (!copyArguments(argc, args)) {
    Math_SetText(result, nullptr);
    return;
  }
  const char* first;
  size_t bytes;
  bool oneByte;
  if (!copiedRange(args, &first, &bytes, &oneByte)) {
    Math_Report(false, "string_copy(%s, %d, %d): Index is out of bounds", Math_ArgText(args[0]), Math_ArgRound(args[1]),
                Math_ArgRound(args[2]));
    Math_SetText(result, Math_NewText("", 0));
    return;
  }
  char* copy = Math_NewText(first, bytes);
  Math_RecordText(copy, bytes, oneByte);
  Math_SetText(result, copy);
}

namespace {

// string_copy's text form past its common case.
[[gnu::noinline]] bool copyTextApart(SValue* into, const SValue* args) {
  const char* first;
  size_t bytes;
  bool oneByte;
  int64_t chars;
  if (!copiedRange(args, &first, &bytes, &oneByte, &chars)) return false;
  char* text = args[0].value.text;
  if (Value_Kind(into) == KIND_STRING && into->value.text == text && first > text && bytes > 0) {
    // The variable read is the one stored into: the text before the copy is dropped from its block, the
    // copy ended where it lies.
    auto dropped = static_cast<size_t>(first - text);
    if (char* rest = MemoryManager::DropFront(text, dropped, dropped + bytes)) {
      rest[bytes] = '\0';
      into->value.text = rest;
      Math_RecordMeasured(rest, bytes, chars, oneByte);
      return true;
    }
  }
  Math_StoreText(into, first, bytes, oneByte);
  return true;
}

}  // namespace

bool F_StringCopy_Text(SValue* into, int32_t argc, const SValue* args) {
  if (!copyArguments(argc, args)) return false;
  // The common case, in the few registers it needs: a near range of one-byte characters stored into a
  // variable that holds another text than the one read.
  int64_t start, n;
  rangeOf(args, &start, &n);
  const char* first;
  size_t bytes;
  const char* text = args[0].value.text;
  if (Value_Kind(into) == KIND_STRING && into->value.text != text && text &&
      nearRange(text, start, n, &first, &bytes) > 0) {
    Math_StoreText(into, first, bytes, true);
    return true;
  }
  return copyTextApart(into, args);
}

BUILTIN(F_StringCharAt) {
  if (argc != 2 || !kindIs(args[0], KIND_STRING) || !kindIs(args[1], KIND_REAL)) {
    Math_SetText(result, nullptr);
    return;
  }
  const char* end;
  bool oneByte;
  const char* at = characterAt(args, &end, &oneByte);
  if (end - at == 1) {
    // A one-byte character, the common one, is written into its block without the copy's call.
    auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(2));
    text[0] = *at;
    text[1] = '\0';
    Math_SetText(result, text);
    return;
  }
  Math_SetText(result, at == end ? nullptr : Math_NewText(at, static_cast<size_t>(end - at)));
}

bool F_StringCharAt_Text(SValue* into, int32_t argc, const SValue* args) {
  if (argc != 2 || !kindIs(args[0], KIND_STRING) || !kindIs(args[1], KIND_REAL)) return false;
  if (Math_StoreCharAtKnown(into, args[0].value.text, args[1].value.real)) return true;
  const char* end;
  bool oneByte;
  const char* at = characterAt(args, &end, &oneByte);
  if (at == end) {
    Value_Free(into);
    Value_SetStringOwned(into, nullptr);
    return true;
  }
  // A character's bytes go through the whole store, which keeps this form's own registers few.
  Math_StoreTextApart(into, at, static_cast<size_t>(end - at), oneByte);
  return true;
}

namespace {

// string_byte_at of its arguments: 0 for arguments that are not a text and a real, and for an empty text.
double byteAt(int32_t argc, const SValue* args) {
  if (argc != 2 || !kindIs(args[0], KIND_STRING) || !kindIs(args[1], KIND_REAL)) return 0.0;
  const char* text = Math_ArgText(args[0]);
  // A whole position in range, the common one, is its own rounding.
  double x = args[1].value.real;
  int64_t position = x >= 1.0 && x < 2147483648.0 && static_cast<double>(static_cast<int32_t>(x)) == x
                         ? static_cast<int32_t>(x)
                         : Math_ArgRound(args[1]);
  if (position < 1) position = 1;
  // A near position measures only the bytes up to it; a far one asks the text's measure, which knows a
  // long text read again at once, so that walking a long text byte by byte stays linear. A shorter text
  // clamps to its last byte.
  constexpr int64_t kNearBytes = 64;
  size_t known;
  auto length = static_cast<int64_t>(position <= kNearBytes                   ? strnlen(text, static_cast<size_t>(position))
                                     : Math_KnownOneByteLength(text, &known) ? known
                                                                             : Math_Measure(text).bytes);
  if (length == 0) return 0.0;
  if (position > length) position = length;
  return static_cast<int8_t>(text[position - 1]);
}

}  // namespace

BUILTIN(F_StringByteAt) { Value_SetReal(&result, byteAt(argc, args)); }

bool F_StringByteAt_Read(double* out, int32_t argc, const SValue* args) {
  *out = byteAt(argc, args);
  return true;
}

BUILTIN(F_StringSetByteAt) {
  if (!kindIs(args[0], KIND_STRING)) {
    Math_SetText(result, nullptr);
    return;
  }
  const char* text = args[0].value.text;
  char* copy = text ? Math_NewText(text, std::strlen(text)) : nullptr;
  Math_SetText(result, copy);
  if (argc != 3 || !kindIs(args[1], KIND_REAL) || !kindIs(args[2], KIND_REAL)) return;
  auto length = static_cast<int64_t>(copy ? std::strlen(copy) : 0);
  int64_t position = Math_ArgRound(args[1]);
  if (position < 1 || position > length) {
    Math_Report(false, "string_set_byte_at : index beyond end of string");
    return;
  }
  copy[position - 1] = static_cast<char>(Convert_RealToInt32(args[2].value.real) & 0xFF);
}

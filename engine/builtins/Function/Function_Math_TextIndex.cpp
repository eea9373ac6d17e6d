// Lengths and character positions of the string built-ins' text arguments without walking a long text
// from its start on every call: a text of one-byte characters is marked so in its block's record, and a
// long text of longer characters gets a cursor whose stamp its block's record holds (TextRecord.h).
// A cursor is true only while its block's record still holds its stamp: a block made or grown afresh
// starts with the record 0, and whoever writes a text in place sets the record anew, so neither a block
// handed out again at the same address nor a text written over can meet a stale cursor. Stamps are
// never given twice while any cursor holds one (all cursors are dropped when the stamps wrap).
#include <cstring>

#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Base/UTF8.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Texts shorter than this are walked: the record is asked only of longer ones.
constexpr size_t kLongText = 64;
constexpr uint32_t kStampMask = ~TEXT_RECORD_FORM;

// Whether the bytes bytes (fewer than kLongText) at p are all one-byte characters: read eight at a time,
// the last eight overlapping the ones before.
bool oneByteChars(const uint8_t* p, size_t bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  if (bytes < 8) {
    uint8_t high = 0;
    for (size_t k = 0; k < bytes; ++k) high |= p[k];
    return high < 0x80;
  }
  uint64_t high = 0, word;
  for (size_t k = 0; k + 8 < bytes; k += 8) {
    std::memcpy(&word, p + k, 8);
    high |= word;
  }
  std::memcpy(&word, p + bytes - 8, 8);
  return ((high | word) & kHighBits) == 0;
}

// The span of a text of bytes bytes, counted: a short one-byte text by its bytes, any other by the UTF-8
// count.
TextSpan walked(const char* text, size_t bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  bool ascii = bytes < kLongText && oneByteChars(p, bytes);
  int64_t chars = ascii ? static_cast<int64_t>(bytes) : UTF8_Length(text);
  return TextSpan{text, bytes, chars, chars == static_cast<int64_t>(bytes), nullptr};
}

// A new cursor over text (a tracked block of longer characters, or of more one-byte characters than the
// record's mark holds), its stamp put in the block's record.
TextCursor* newCursor(const char* text, size_t bytes, int64_t chars) {
  StringState& state = Math_StringState();
  if (state.lastStamp == TEXT_RECORD_STAMP_LIMIT) {
    for (TextCursor& c : state.cursors) c = TextCursor{};
    state.lastStamp = 0;
  }
  TextCursor& c = state.cursors[state.nextCursor];
  state.nextCursor = (state.nextCursor + 1) % kTextCursors;
  c = TextCursor{text, ++state.lastStamp, bytes, chars, 0, 0};
  *TextRecord_Word(text) = TEXT_RECORD_STAMP | c.stamp;
  return &c;
}

// The span of a text of at least kLongText bytes from the tracked block of capacity bytes at it (0 when
// none): a cursor or the record, else walked once and recorded.
TextSpan measureLong(const char* text, uint32_t capacity) {
  if (capacity == 0) return walked(text, std::strlen(text));
  uint32_t word = *TextRecord_Word(text);
  if ((word & TEXT_RECORD_FORM) == TEXT_RECORD_STAMP) {
    for (TextCursor& c : Math_StringState().cursors)
      if (c.text == text && c.stamp == (word & kStampMask))
        return TextSpan{text, c.bytes, c.chars, c.chars == static_cast<int64_t>(c.bytes), &c};
  }
  bool oneByte = false;
  size_t bytes = TextRecord_Bytes(text, capacity, &oneByte);
  if (bytes != TEXT_RECORD_NONE && oneByte) return TextSpan{text, bytes, static_cast<int64_t>(bytes), true, nullptr};
  if (bytes == TEXT_RECORD_NONE) bytes = std::strlen(text);
  TextSpan span = walked(text, bytes);
  // A one-byte text too long for its record's mark keeps a cursor too.
  if (span.oneByte && bytes <= TEXT_RECORD_MAX_ONE_BYTE) *TextRecord_Word(text) = TextRecord_Length(bytes, true);
  else span.cursor = newCursor(text, bytes, span.chars);
  return span;
}

// Math_Measure of the text measured last, its block known to be as it was (of capacity bytes), whose
// record is not that of a long one-byte text.
[[gnu::noinline]] TextSpan measureKnown(const char* text, uint32_t capacity) {
  size_t head = strnlen(text, kLongText);
  if (head < kLongText) return walked(text, head);
  return measureLong(text, capacity);
}

// Math_Measure of any other text of at least kLongText bytes: only a block of the memory manager has a
// record, and its start is asked of the manager every time.
[[gnu::noinline]] TextSpan measureAgain(const char* text) {
  return measureLong(text, Math_KnownBlockSize(Math_StringState().lastLong, text));
}

}  // namespace

namespace {

// Math_MeasureLastLong, written into Math_Measure too.
[[gnu::always_inline]] inline TextSpan measureLastLong(const char* text) {
  const KnownBlock& last = Math_StringState().lastLong;
  // Read from its block's record at once: a one-byte text's record checked against the block's size and
  // the terminator it names, or the cursor whose stamp the record holds.
  uint32_t word = *TextRecord_Word(text);
  size_t bytes = (word & ~TEXT_RECORD_FORM) - size_t{1};
  if ((word & TEXT_RECORD_FORM) == TEXT_RECORD_ONE_BYTE && bytes >= kLongText && bytes < last.capacity &&
      text[bytes] == '\0')
    return TextSpan{text, bytes, static_cast<int64_t>(bytes), true, nullptr};
  // A long text of longer characters: its cursor, while the record holds the cursor's stamp.
  if ((word & TEXT_RECORD_FORM) == TEXT_RECORD_STAMP) {
    for (TextCursor& c : Math_StringState().cursors)
      if (c.text == text && c.stamp == (word & kStampMask))
        return TextSpan{text, c.bytes, c.chars, c.chars == static_cast<int64_t>(c.bytes), &c};
  }
  return measureKnown(text, last.capacity);
}

}  // namespace

TextSpan Math_MeasureLastLong(const char* text) { return measureLastLong(text); }

TextSpan Math_Measure(const char* text) {
  // The long text measured last, measured again while no block that could stand at its address was
  // forgotten, is read from its block's record.
  if (Math_IsLastLong(Math_StringState().lastLong, text)) return measureLastLong(text);
  size_t head = strnlen(text, kLongText);
  if (head < kLongText) return walked(text, head);
  return measureAgain(text);
}

bool Math_StoreCharAtKnown(SValue* into, const char* text, double position) {
  StringState& state = Math_StringState();
  char* old = Value_Kind(into) == KIND_STRING ? into->value.text : nullptr;
  if (text != state.lastLong.block || !old || old != state.lastStored.block || state.lastStored.capacity < 2)
    return false;
  if (MemoryManager::ForgottenBlocksAt(text) != state.lastLong.forgotten ||
      MemoryManager::ForgottenBlocksAt(old) != state.lastStored.forgotten)
    return false;
  bool oneByte = false;
  size_t bytes = TextRecord_Bytes(text, state.lastLong.capacity, &oneByte);
  if (bytes == TEXT_RECORD_NONE || !oneByte || bytes < kLongText) return false;
  if (!(position >= 1.0 && position <= static_cast<double>(bytes))) return false;
  auto index = static_cast<size_t>(position);
  if (static_cast<double>(index) != position) return false;
  old[0] = text[index - 1];
  old[1] = '\0';
  // The record spoke of the old text.
  *TextRecord_Word(old) = 0;
  into->kind = KIND_STRING;
  return true;
}

const char* Math_WalkToChar(const TextSpan& span, int64_t index) {
  TextCursor* c = span.cursor;
  const char* at = span.text;
  int64_t from = 0;
  if (c && index >= c->atChar) {
    at += c->atByte;
    from = c->atChar;
  }
  from += UTF8_Advance(&at, index - from);
  if (c) {
    c->atChar = from;
    c->atByte = static_cast<size_t>(at - span.text);
  }
  return at;
}

void Math_RecordText(char* text, size_t bytes, bool oneByte) {
  if (text && bytes >= kLongText) *TextRecord_Word(text) = TextRecord_Length(bytes, oneByte);
}

void Math_RecordMeasured(char* text, size_t bytes, int64_t chars, bool oneByte) {
  if (!text || bytes < kLongText) return;
  if (oneByte && bytes <= TEXT_RECORD_MAX_ONE_BYTE) *TextRecord_Word(text) = TextRecord_Length(bytes, true);
  else newCursor(text, bytes, chars);
}

void Math_StoreTextApart(SValue* into, const char* bytes, size_t n, bool oneByte) {
  char* old = Value_Kind(into) == KIND_STRING ? into->value.text : nullptr;
  if (old && Math_KnownBlockSize(Math_StringState().lastStored, old) > n) {
    // One byte, a character of ASCII text, is stored without the call.
    if (n == 1) old[0] = bytes[0];
    else std::memmove(old, bytes, n);
    old[n] = '\0';
    // The record spoke of the old text.
    *TextRecord_Word(old) = 0;
    Math_RecordText(old, n, oneByte);
    into->kind = KIND_STRING;
    return;
  }
  char* text = Math_NewText(bytes, n);
  Math_RecordText(text, n, oneByte);
  Value_Free(into);
  Value_SetStringOwned(into, text);
}

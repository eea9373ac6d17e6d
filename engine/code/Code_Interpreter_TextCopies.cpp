// Texts copied out of the loop from an element of a local's array into the element of another that its store
// replaces in place, the common copy of a merge's pass: a short text written into the old text's block, which
// its record says holds it.
#include "engine/code/Code_Interpreter_Elements_Internal.h"

#include <cstring>

#include <emmintrin.h>

#include "engine/core/Base/ShortMove.h"
#include "engine/core/Base/TextRecord.h"

namespace vmloop {

namespace {

// The bytes with the terminator (3 to 16) of a short text in a tracked block whose record (word) gives its
// length, as the copy below records it; 0 where the record gives none (a stamp) or another length, or the
// byte it names is no terminator.
[[gnu::always_inline]] inline uint32_t recordedShortBytes(const char* text, uint32_t word) {
  uint32_t n = word & ~TEXT_RECORD_FORM;
  return word < TEXT_RECORD_STAMP && n - 3 <= 13 && text[n - 1] == '\0' ? n : 0;
}

// Whether a short text of need bytes fits the block whose record (word) gives what it holds: a roomy block
// holds any (a block never shrinks, and one handed out again starts with no record), another one a text no
// longer than the short text its record gives.
[[gnu::always_inline]] inline bool holdsShortText(const char* block, uint32_t word, uint32_t need) {
  return (word & TEXT_RECORD_FORM) == TEXT_RECORD_ROOMY || recordedShortBytes(block, word) >= need;
}

// The record of a short text of need bytes copied into a block: roomy where the block was, else the
// copied text's own length and mark (of the copied record, word).
[[gnu::always_inline]] inline uint32_t copiedShortRecord(uint32_t blockWord, uint32_t word, uint32_t need) {
  return ((blockWord & TEXT_RECORD_FORM) == TEXT_RECORD_ROOMY ? TEXT_RECORD_ROOMY : word & TEXT_RECORD_ONE_BYTE) | need;
}

// Whether the 16 bytes of a roomy block (bytes, read here) hold its text's terminator.
[[gnu::always_inline]] inline bool endsInRoom(const char* text, __m128i* bytes) {
  *bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(*bytes, _mm_setzero_si128())) != 0;
}

// The rest of elementTextStored, for the element (to) its store replaces: a text measured or a block sized
// the long way, a store over no text, anything past the short copy.
[[gnu::noinline]] bool textStoredApart(SValue* to, const SValue* from) {
  const char* text = from->value.text;
  uint32_t kind = Value_Kind(to);
  char* block = kind == KIND_STRING ? to->value.text : nullptr;
  if (!block && !ownsNothing(kind)) {
    if (kind != KIND_STRING) return false;
  } else if (block != text) {
    // A short text over another in its own block, the common copy of a merge's pass: written where the
    // old one lies, as Value_CopyText writes it, without its choices among the cases. A block sized or made
    // here takes the whole room of a short text, which its record then says, so that the next copy into it
    // asks no more.
    uint32_t word = *TextRecord_Word(text);
    uint32_t need = recordedShortBytes(text, word);
    if (!need) {
      size_t measured = !text[0] ? 1 : !text[1] ? 2 : std::strlen(text) + 1;
      need = measured <= TEXT_RECORD_ROOMY_BYTES ? static_cast<uint32_t>(measured) : 0;
      word = need;
    }
    if (need >= 3 && !block) {
      // Over a value that owns nothing: a block of the whole room (the same slot as one of the text's size).
      block = static_cast<char*>(MEM_ALLOC_NOCLEAR(TEXT_RECORD_ROOMY_BYTES));
      to->value.bits = 0;
      to->value.text = block;
      word = TEXT_RECORD_ROOMY | need;
    } else if (need >= 3) {
      uint32_t blockWord = *TextRecord_Word(block);
      if (holdsShortText(block, blockWord, need)) {
        word = copiedShortRecord(blockWord, word, need);
      } else if (MemoryManager::HoldsOrGrows(block, TEXT_RECORD_ROOMY_BYTES)) {
        word = TEXT_RECORD_ROOMY | need;
      } else if (MemoryManager::HoldsOrGrows(block, need)) {
        word = (word & TEXT_RECORD_ONE_BYTE) | need;
      } else {
        need = 0;
      }
    }
    if (need >= 3) {
      ShortMove_Bytes(block, text, need);
      *TextRecord_Word(block) = word;
      to->kind = from->kind;
      ArrayIndexError.failed = false;
      return true;
    }
  }
  ArrayIndexError.failed = false;
  Value_CopyText(to, from);
  return true;
}

}  // namespace

bool elementTextStored(VMSlot* base, const VMOp* op, const SValue* from) {
  const char* text = from->value.text;
  if (Value_Kind(from) != KIND_STRING || !text || op[4].kind != K_STORE_ELEMENT) return false;
  SValue* to = replacedFirstRowElement(base, op + 4);
  if (!to) return false;
  // Both texts measured by their records, the old block holding the new one: copied here without a call,
  // so that the common copy keeps to the registers a call may clobber; everything else apart.
  char* block = Value_Kind(to) == KIND_STRING ? to->value.text : nullptr;
  if (!block || block == text) return textStoredApart(to, from);
  uint32_t word = *TextRecord_Word(text);
  uint32_t blockWord = *TextRecord_Word(block);
  __m128i bytes;
  if ((((word ^ TEXT_RECORD_ROOMY) | (blockWord ^ TEXT_RECORD_ROOMY)) & TEXT_RECORD_FORM) == 0 &&
      endsInRoom(text, &bytes)) {
    // Both blocks roomy, as a merge's passes leave every element after its first copies, and the text
    // ending in them: all 16 bytes written at once with the record as it is, so that the copy reads as
    // its source does whatever the record says.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block), bytes);
    *TextRecord_Word(block) = word;
    to->kind = from->kind;
    ArrayIndexError.failed = false;
    return true;
  }
  uint32_t need = recordedShortBytes(text, word);
  if (!need || !holdsShortText(block, blockWord, need)) return textStoredApart(to, from);
  ShortMove_Bytes(block, text, need);
  *TextRecord_Word(block) = copiedShortRecord(blockWord, word, need);
  to->kind = from->kind;
  ArrayIndexError.failed = false;
  return true;
}

}  // namespace vmloop

#include "engine/core/Base/Value.h"

#include <cmath>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/ShortMove.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Base/Value_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

SArrayIndexError ArrayIndexError = {false, 0, 0, 0, -1};
double MathEpsilon = 1e-16;

void Value_SetString(SValue* v, const char* text) { Value_SetStringOwned(v, String_Duplicate(text)); }

namespace {

// The last reference to a record given up: the record is destroyed, then the value cleared.
[[gnu::noinline]] void releaseLastReference(SValue* v) {
  ValueInternal::ReleaseReference(v);
  v->kind = KIND_UNDEFINED;
  v->value.bits = 0;
}

}  // namespace

// The common releases end in a tail call or none, so that they save nothing around a call.
void Value_Free(SValue* v) {
  uint32_t kind = Value_Kind(v);
  if (kind == KIND_ARRAY && v->value.array) {
    SValueArray* record = v->value.array;
    if (record->refCount <= 1) return releaseLastReference(v);
    // A reference that is not the last one, the common release of a shared record, is given up here.
    return Value_FreeShared(v, record);
  } else if (kind == KIND_STRING) {
    char* text = v->value.text;
    v->kind = KIND_UNDEFINED;
    v->value.bits = 0;
    return MEM_FREE(text);
  }
  v->kind = KIND_UNDEFINED;
  v->value.bits = 0;
}

namespace {

// Copies src's text into dst, reusing dst's tracked block when it is large enough.
[[gnu::always_inline]] inline void copyText(SValue* dst, char* oldText, const char* srcText) {
  if (!srcText) {
    MEM_FREE(oldText);
    dst->value.bits = 0;
    return;
  }
  // A text of one character or none, the common copy, is measured without a call.
  size_t need = !srcText[0] ? 1 : !srcText[1] ? 2 : std::strlen(srcText) + 1;
  char* block = oldText;
  // The old block is kept where it holds the text or grows to it in its slot; null, foreign and interior
  // addresses alike get a block of their own.
  if (!block || !MemoryManager::HoldsOrGrows(block, need)) {
    MEM_FREE(oldText);
    block = static_cast<char*>(MEM_ALLOC_NOCLEAR(need));
  }
  // And copied without one, up to sixteen bytes with the terminator.
  if (need <= 2) {
    block[0] = srcText[0];
    block[need - 1] = '\0';
  } else if (need <= 16) {
    ShortMove_Bytes(block, srcText, need);
  } else {
    std::memmove(block, srcText, need);
  }
  // The old block's record spoke of its old text.
  *TextRecord_Word(block) = 0;
  dst->value.bits = 0;
  dst->value.text = block;
}

// Shared body of the copies; deep duplicates the top level of an array.
void copyValue(SValue* dst, const SValue* src, bool deep) {
  if (dst == src) return;
  // A destination still holding a string keeps its block for reuse, or gives it back.
  char* oldText = Value_Kind(dst) == KIND_STRING ? dst->value.text : nullptr;
  uint32_t kind = src->kind & VALUE_KIND_MASK;
  dst->kind = src->kind;
  if (kind == KIND_STRING) {
    copyText(dst, oldText, src->value.text);
    return;
  }
  MEM_FREE(oldText);
  if (oldText) dst->value.bits = 0;
  switch (kind) {
    case KIND_REAL:
    case KIND_INT64:
    case KIND_INT32:
    case KIND_PTR:
      dst->value.bits = src->value.bits;
      break;
    case KIND_ARRAY:
      if (deep) {
        dst->value.bits = 0;
        dst->value.array = ValueArray_Duplicate(src->value.array, dst);
      } else {
        dst->value.array = src->value.array;
        if (dst->value.array) ++dst->value.array->refCount;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void Value_Copy(SValue* dst, const SValue* src) { copyValue(dst, src, false); }

void Value_CopyText(SValue* dst, const SValue* src) {
  if (dst == src) return;
  char* oldText = Value_Kind(dst) == KIND_STRING ? dst->value.text : nullptr;
  dst->kind = src->kind;
  copyText(dst, oldText, src->value.text);
}

void Value_DeepCopy(SValue* dst, const SValue* src) { copyValue(dst, src, true); }

bool Value_Equal(const SValue* a, const SValue* b) {
  uint32_t kind = Value_Kind(a);
  if (kind != Value_Kind(b)) return false;
  switch (kind) {
    case KIND_REAL:
      return Value_RealsEqual(a->value.real, b->value.real);
    case KIND_STRING:
      if (a->value.text == b->value.text) return true;
      if (!a->value.text || !b->value.text) return false;
      return std::strcmp(a->value.text, b->value.text) == 0;
    case KIND_UNDEFINED:
      return true;
    case KIND_INT64:
      return a->value.i64 == b->value.i64;
    case KIND_INT32:
      return a->value.i32 == b->value.i32;
    case KIND_PTR:
      return a->value.ptr == b->value.ptr;
    default:
      return false;
  }
}

void* Code_Alloc(size_t size) { return MEM_ALLOC_NOCLEAR(size); }

void Code_Free(void* memory) { MEM_FREE(memory); }

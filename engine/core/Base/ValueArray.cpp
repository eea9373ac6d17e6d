#include <cstring>

#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Base/Value.h"
#include "engine/core/Base/Value_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr size_t kRowBytes = sizeof(SValueArrayRow);
constexpr size_t kValueBytes = sizeof(SValue);

// Ensures a block holds at least count items, doubling so that appends stay linear and each element is
// copied about once over a row's growth.
// The new bytes are cleared, so they read as empty rows or real zeros; the old ones are copied over
// without being cleared first.
template <typename T>
void reserveItems(T*& block, int32_t count) {
  size_t have = MemoryManager::BlockSize(block);
  int32_t capacity = static_cast<int32_t>(have / sizeof(T));
  if (count <= capacity) return;
  int64_t grown = static_cast<int64_t>(capacity) * 2;
  size_t want = static_cast<size_t>(grown > count ? grown : count) * sizeof(T);
  if (have == 0) {
    // A new block (or one the memory manager does not know, which its resize refuses).
    MemoryManager::ResizeRef(block, want, __FILE__, __LINE__);
    return;
  }
  auto* moved = static_cast<T*>(MEM_ALLOC_NOCLEAR(want));
  std::memcpy(static_cast<void*>(moved), block, have);
  std::memset(reinterpret_cast<char*>(moved) + have, 0, want - have);
  MEM_FREE(block);
  block = moved;
}

// Elements that owned their arrays moved with their block: point those records at the new slots.
// The old addresses are only compared, never read.
void followMovedOwners(SValue* elements, int32_t length, uintptr_t oldBase) {
  for (int32_t e = 0; e < length; ++e) {
    SValue& v = elements[e];
    if (Value_Kind(&v) != KIND_ARRAY || !v.value.array) continue;
    if (reinterpret_cast<uintptr_t>(v.value.array->owner) == oldBase + e * kValueBytes) v.value.array->owner = &v;
  }
}

inline bool ownsSomething(const SValue* v) {
  uint32_t kind = Value_Kind(v);
  return kind == KIND_STRING || kind == KIND_ARRAY;
}

bool elementsInline(const SValueArray* record, const SValue* elements) { return elements == record->inlineElements; }

// Frees a record whose last reference went away, releasing every element of every row (only those
// that own something need more than their block going).
void destroyRecord(SValueArray* record) {
  for (int32_t r = 0; r < record->rowCount; ++r) {
    SValueArrayRow& row = record->rows[r];
    for (int32_t e = 0; e < row.length; ++e)
      if (ownsSomething(&row.elements[e])) Value_Free(&row.elements[e]);
    if (!elementsInline(record, row.elements)) MEM_FREE(row.elements);
  }
  if (record->rows != &record->inlineRow) MEM_FREE(record->rows);
  MemoryManager::ReleaseSmallOf<sizeof(SValueArray)>(record);
}

// Gives row 0 of a record the inline room (cleared, so it reads as real zeros) when it needs no more.
bool takeInlineRoom(SValueArray* record, SValueArrayRow& r, int32_t length) {
  if (&r != record->rows || r.elements || length > VALUE_ARRAY_INLINE_ELEMENTS) return false;
  std::memset(static_cast<void*>(record->inlineElements), 0, sizeof(record->inlineElements));
  r.elements = record->inlineElements;
  r.capacity = VALUE_ARRAY_INLINE_ELEMENTS;
  return true;
}

// Moves row 0's elements out of the inline room into a block of their own holding at least count.
void moveOutOfInlineRoom(SValueArray* record, SValueArrayRow& r, int32_t count) {
  int32_t grown = VALUE_ARRAY_INLINE_ELEMENTS + VALUE_ARRAY_INLINE_ELEMENTS / 2;
  size_t want = static_cast<size_t>(grown > count ? grown : count) * kValueBytes;
  auto* moved = static_cast<SValue*>(MEM_ALLOC(want));
  std::memcpy(static_cast<void*>(moved), record->inlineElements, sizeof(record->inlineElements));
  r.elements = moved;
  followMovedOwners(moved, r.length, reinterpret_cast<uintptr_t>(record->inlineElements));
  std::memset(static_cast<void*>(record->inlineElements), 0, sizeof(record->inlineElements));
}

// Replaces holder's shared record by its own duplicate, giving up the shared reference.
void takePrivateCopy(SValue* holder) {
  SValueArray* shared = holder->value.array;
  SValueArray* own = ValueArray_Duplicate(shared, holder);
  ValueInternal::ReleaseReference(holder);
  holder->value.array = own;
}

// The slot of (row, column) after growing the record to hold it; null for a negative row or column.
SValue* slotForWrite(SValueArray* record, int32_t row, int32_t column) {
  if (row >= 0 && row >= record->rowCount) ValueInternal::GrowRows(record, row);
  if (row < 0 || column < 0) {
    ValueInternal::SetIndexError(record, row, column);
    return nullptr;
  }
  if (column >= record->rows[row].length) ValueInternal::GrowRow(record, row, column);
  return &record->rows[row].elements[column];
}

// The slot that a value owning nothing may be stored into at once: an element of an existing row of
// dst's record that owns nothing, or one within the room past the row's end (the row then lengthens
// to it), where dst writes in place (its owner, or the only holder). Null where the general way is
// needed. Like any write, it makes dst the owner of a record that has none.
SValue* plainSlotInPlace(SValue* dst, int32_t index) {
  if (Value_Kind(dst) != KIND_ARRAY || index < 0) return nullptr;
  SValueArray* record = dst->value.array;
  if (!record || (record->owner != dst && record->refCount != 1)) return nullptr;
  int32_t row, column;
  ValueInternal::SplitIndex(index, &row, &column);
  if (row >= record->rowCount) return nullptr;
  SValueArrayRow& r = record->rows[row];
  if (column >= r.length) {
    if (column >= r.capacity) return nullptr;
    r.length = column + 1;  // the room between reads as real zeros
  } else if (ownsSomething(&r.elements[column])) {
    return nullptr;
  }
  if (!record->owner) record->owner = dst;
  return &r.elements[column];
}

// Stores taken at element index of a value holding its own record; taken is consumed either way.
void setElementTaking(SValue* arrayValue, SValue* taken, int32_t index) {
  int32_t row, column;
  ValueInternal::SplitIndex(index, &row, &column);
  SValue* slot = slotForWrite(arrayValue->value.array, row, column);
  if (!slot) {
    Value_Free(taken);
    return;
  }
  Value_Free(slot);
  ValueInternal::MoveInto(slot, taken);
}

}  // namespace

namespace ValueInternal {

void ReleaseReference(SValue* holder) {
  SValueArray* record = holder->value.array;
  --record->refCount;
  if (record->owner == holder) record->owner = nullptr;
  if (record->refCount < 1) destroyRecord(record);
}

void GrowRows(SValueArray* record, int32_t row) {
  if (!record->rows && row == 0) {
    record->inlineRow = SValueArrayRow{};
    record->rows = &record->inlineRow;
  } else if (record->rows == &record->inlineRow) {
    // A second row: the rows move to a block of their own (row 0's elements stay where they are).
    auto* moved = static_cast<SValueArrayRow*>(MEM_ALLOC(static_cast<size_t>(row + 1) * kRowBytes));
    moved[0] = record->inlineRow;
    record->inlineRow = SValueArrayRow{};
    record->rows = moved;
  } else {
    reserveItems(record->rows, row + 1);
  }
  if (record->rowCount < row + 1) record->rowCount = row + 1;
}

void GrowRow(SValueArray* record, int32_t row, int32_t column) {
  SValueArrayRow& r = record->rows[row];
  if (column < r.capacity) {
    // The block already holds the element: an append within the row's room needs no memory manager.
    if (r.length < column + 1) r.length = column + 1;
    return;
  }
  if (!takeInlineRoom(record, r, column + 1)) {
    if (elementsInline(record, r.elements)) {
      moveOutOfInlineRoom(record, r, column + 1);
    } else {
      auto oldBase = reinterpret_cast<uintptr_t>(r.elements);
      reserveItems(r.elements, column + 1);
      if (oldBase && reinterpret_cast<uintptr_t>(r.elements) != oldBase) followMovedOwners(r.elements, r.length, oldBase);
    }
    r.capacity = static_cast<int32_t>(MemoryManager::BlockSize(r.elements) / kValueBytes);
  }
  if (r.length < column + 1) r.length = column + 1;
}

void SetIndexError(const SValueArray* record, int32_t row, int32_t column) {
  ArrayIndexError.failed = true;
  ArrayIndexError.row = row;
  ArrayIndexError.column = column;
  ArrayIndexError.rowCount = record ? record->rowCount : 0;
  bool isRow = record && row >= 0 && row < record->rowCount;
  ArrayIndexError.rowLength = isRow ? record->rows[row].length : -1;
}

}  // namespace ValueInternal

SValueArray* ValueArray_New(SValue* owner) {
  // The inline elements are cleared when a row first takes them.
  auto* record = static_cast<SValueArray*>(MemoryManager::AllocateSmallOf<sizeof(SValueArray)>());
  record->refCount = 1;
  record->rowCount = 0;
  record->rows = nullptr;
  record->owner = owner;
  record->inlineRow = SValueArrayRow{};
  return record;
}

void ValueArray_SetRowCount(SValueArray* record, int32_t rows) {
  if (record->rowCount > 0 || rows <= 0) return;
  ValueInternal::GrowRows(record, rows - 1);
}

SValue* ValueArray_SetRowLength(SValueArray* record, int32_t row, int32_t length) {
  SValueArrayRow& r = record->rows[row];
  if (length <= 0 || r.length > 0) return nullptr;
  if (r.elements) {
    // An empty row that kept room: grown to the length, its elements cleared.
    ValueInternal::GrowRow(record, row, length - 1);
    std::memset(static_cast<void*>(r.elements), 0, static_cast<size_t>(length) * kValueBytes);
    return r.elements;
  }
  if (!takeInlineRoom(record, r, length)) {
    r.elements = static_cast<SValue*>(MEM_ALLOC(static_cast<size_t>(length) * kValueBytes));
    r.capacity = length;
  }
  r.length = length;
  return r.elements;
}

void Value_SetRealArray(SValue* v, int32_t count, const double* reals) {
  Value_Free(v);
  v->kind = KIND_ARRAY;
  v->value.array = ValueArray_New(v);
  for (int32_t i = count - 1; i >= 0; --i) {  // the last first: the row grows once
    SValue element{};
    Value_SetReal(&element, reals[i]);
    ValueArray_SetElement(v, &element, i);
  }
}

SValueArray* ValueArray_Duplicate(const SValueArray* record, SValue* owner) {
  if (!record) return nullptr;
  SValueArray* copy = ValueArray_New(owner);
  ValueArray_SetRowCount(copy, record->rowCount);
  for (int32_t r = 0; r < record->rowCount; ++r) {
    const SValueArrayRow& from = record->rows[r];
    SValue* to = ValueArray_SetRowLength(copy, r, from.length);
    for (int32_t e = 0; e < from.length; ++e) Value_Copy(&to[e], &from.elements[e]);
  }
  return copy;
}

void ValueArray_SetElement(SValue* arrayValue, const SValue* src, int32_t index) {
  SValue taken = {};
  Value_Copy(&taken, src);
  setElementTaking(arrayValue, &taken, index);
}

bool Value_ReadElement(SValue* dst, SValue* src, int32_t index) {
  if (Value_Kind(src) != KIND_ARRAY) {
    if (index != VALUE_WHOLE) Core_FatalError("trying to index variable that is not an array");
    Value_Copy(dst, src);
    return true;
  }
  SValueArray* record = src->value.array;
  if (record && !record->owner) record->owner = src;
  if (index == VALUE_WHOLE) {
    Value_Copy(dst, src);
    return true;
  }
  int32_t row, column;
  ValueInternal::SplitIndex(index, &row, &column);
  if (record && row >= 0 && row < record->rowCount && column >= 0 && column < record->rows[row].length) {
    Value_Copy(dst, &record->rows[row].elements[column]);
    return true;
  }
  ValueInternal::SetIndexError(record, row, column);
  dst->kind = KIND_REAL;
  dst->value.bits = 0;
  return false;
}

void Value_WriteElement(SValue* dst, SValue* src, int32_t index) {
  if (dst == src && index == VALUE_WHOLE) return;
  if (!ownsSomething(src)) {
    if (SValue* slot = plainSlotInPlace(dst, index)) {
      slot->value = src->value;
      slot->kind = src->kind;
      return;
    }
  }
  bool dstIsArray = Value_Kind(dst) == KIND_ARRAY;
  if (index == VALUE_WHOLE && dstIsArray && Value_Kind(src) == KIND_ARRAY && src->value.array &&
      !src->value.array->owner)
    src->value.array->owner = src;
  // src may live inside dst's record: take it before dst is released or its rows move.
  SValue taken = {};
  Value_Copy(&taken, src);
  if (index == VALUE_WHOLE) {
    Value_Free(dst);
    ValueInternal::MoveInto(dst, &taken);
    return;
  }
  if (!dstIsArray) {
    Value_Free(dst);
    dst->kind = KIND_ARRAY;
  }
  SValueArray* record = dst->value.array;
  if (!record) {
    dst->value.array = ValueArray_New(dst);
  } else if (record->owner != dst && record->refCount != 1) {
    takePrivateCopy(dst);
  }
  if (!dst->value.array->owner) dst->value.array->owner = dst;
  setElementTaking(dst, &taken, index);
}

SValue* Value_ElementForWrite(SValue* v, int32_t index) {
  int32_t row, column;
  ValueInternal::SplitIndex(index, &row, &column);
  if (Value_Kind(v) != KIND_ARRAY || !v->value.array) {
    Value_Free(v);
    v->kind = KIND_ARRAY;
    v->value.array = ValueArray_New(v);
  } else if (v->value.array->refCount != 1) {
    takePrivateCopy(v);
  }
  return slotForWrite(v->value.array, row, column);
}

/*
 * Popped slots keep their values below capacity, so Push, Clear and Copy must deal with leftovers
 * above count as well as live values.
 */
#include "engine/core/DataStructures/DS_Stack.h"

#include "engine/core/DataStructures/DS_Internal.h"

CDS_Stack::~CDS_Stack() { DS_FreeSlots(items, capacity); }

void CDS_Stack::Push(const SValue* value) {
  // A real into a slot that holds no block is its bits, as the copy below would give.
  if (Value_Kind(value) == KIND_REAL && count < capacity && !Value_KindHoldsBlock(Value_Kind(&items[count]))) {
    SValue* slot = &items[count++];
    slot->value.bits = value->value.bits;
    slot->kind = value->kind;
    return;
  }
  // The copy is taken before the block grows or the slot is freed, since value may itself point
  // into items.
  SValue copy = {};
  Value_Copy(&copy, value);
  if (count == capacity) {
    DS_GrowSlots(items, static_cast<int64_t>(count) + 16);
    capacity = count + 16;
  }
  SValue* slot = &items[count++];
  // A popped value may still sit here and is released before being overwritten.
  Value_Free(slot);
  slot->value = copy.value;
  slot->kind = copy.kind;
}

SValue* CDS_Stack::Pop() {
  if (count <= 0) return nullptr;
  return &items[--count];
}

SValue* CDS_Stack::Top() { return count > 0 ? &items[count - 1] : nullptr; }

void CDS_Stack::Clear() {
  for (int32_t i = 0; i < capacity; ++i) DS_ReleaseSlot(&items[i]);
  count = 0;
  capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* other) {
  // Clear would otherwise release the very values about to be copied.
  if (other == this) return;
  Clear();
  if (!other || other->capacity <= 0) return;
  DS_GrowSlots(items, other->capacity);
  for (int32_t i = 0; i < other->capacity; ++i) Value_Copy(&items[i], &other->items[i]);
  count = other->count;
  capacity = other->capacity;
}

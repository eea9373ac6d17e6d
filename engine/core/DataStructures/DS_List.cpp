#include "engine/core/DataStructures/DS_List.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/Base/Random.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Moves n slots by their bytes (nothing is copied or released).
void moveSlots(SValue* to, const SValue* from, int32_t n) {
  if (n > 0) std::memmove(static_cast<void*>(to), from, sizeof(SValue) * static_cast<size_t>(n));
}

// ---- Sorting ----
// The insertion sort is quadratic. When every value is a plain real or a string with text, and no two
// distinct reals come closer than the epsilon in single precision, DS_CompareValues is a consistent
// order and the insertion sort's result is a sort by (kind, value, original position) that can be
// computed in n log n; any other list takes the insertion sort itself.

struct SortKey {
  uint64_t head;     // a real's single as an ordered word, or the string's first 8 bytes (the first the highest)
  uint64_t next;     // the string's bytes 8 to 15 likewise while the first 8 are all text, else 0; a real's
                     // single (its zeros as one), which equal heads hold alike
  const char* text;  // the string
  int32_t rank;      // 0 reals, 1 strings
  int32_t position;  // the original index
};

// Up to 8 bytes of text as one number that orders as strcmp orders them, 0 past its end.
uint64_t textPrefix(const char* text) {
  uint64_t prefix = 0;
  for (int i = 0; i < 8 && text[i]; ++i)
    prefix |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (56 - 8 * i);
  return prefix;
}

// A single (not NaN, its zeros as one) as a word that orders as the singles compare.
uint64_t orderedSingle(uint32_t bits) { return bits & 0x80000000u ? ~bits : bits | 0x80000000u; }

float singleOfWord(uint64_t word) {
  auto bits = static_cast<uint32_t>(word);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Fills keys; false when some value makes DS_CompareValues inconsistent.
bool makeSortKeys(const SValue* items, int32_t count, SortKey* keys) {
  for (int32_t i = 0; i < count; ++i) {
    const SValue& v = items[i];
    SortKey& k = keys[i];
    k.position = i;
    k.text = nullptr;
    k.next = 0;
    if (v.kind == KIND_REAL) {
      k.rank = 0;
      if (!(std::fabs(v.value.real) <= FLT_MAX)) return false;  // NaN, infinity or beyond the float range
      float single = static_cast<float>(v.value.real);
      if (single == 0.0f) single = 0.0f;
      uint32_t bits;
      std::memcpy(&bits, &single, sizeof bits);
      k.head = orderedSingle(bits);
      k.next = bits;
    } else if (v.kind == KIND_STRING && v.value.text) {
      k.rank = 1;
      k.text = v.value.text;
      k.head = textPrefix(k.text);
      if (k.head & 0xFF) k.next = textPrefix(k.text + 8);
    } else {
      return false;
    }
  }
  return true;
}

// DS_CompareValues of the two values, from the words while those differ or a text ends in them.
int32_t compareKeys(const SortKey& a, const SortKey& b) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  if (a.head != b.head) return a.head < b.head ? -1 : 1;
  if (a.next != b.next) return a.next < b.next ? -1 : 1;
  if (a.rank == 0 || (a.next & 0xFF) == 0) return 0;
  int c = std::strcmp(a.text + 16, b.text + 16);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Distinct reals closer than the epsilon would make equality intransitive; sorted keys let adjacent
// pairs stand for all (rounding is monotonic).
bool realsAreSeparated(const SortKey* keys, int32_t count, double epsilon) {
  for (int32_t i = 1; i < count && keys[i].rank == 0; ++i) {
    float diff = singleOfWord(keys[i].next) - singleOfWord(keys[i - 1].next);
    if (diff != 0 && !(static_cast<double>(diff) >= epsilon)) return false;
  }
  return true;
}

// The order an insertion sort produces: a newer value passes an equal older one when the comparison
// of equals gives the passing result (ascending passes on 1, descending on 0 and -1). Equal reals
// compare 1 when the epsilon is 0, equal strings always 0. One sort by (key, position) gives it: the
// whole reversed for descending, then each run of equal keys reversed where newer ones come first.
bool fastSort(SValue* items, int32_t count, bool ascending) {
  auto* keys = static_cast<SortKey*>(MEM_ALLOC_NOCLEAR(sizeof(SortKey) * static_cast<size_t>(count)));
  bool ok = makeSortKeys(items, count, keys);
  double epsilon = DS_GetPrecision();
  if (ok) {
    std::sort(keys, keys + count, [](const SortKey& a, const SortKey& b) {
      int32_t c = compareKeys(a, b);
      return c != 0 ? c < 0 : a.position < b.position;
    });
    ok = realsAreSeparated(keys, count, epsilon);
  }
  if (ok) {
    bool realsEqualGiveOne = !(epsilon > 0);
    if (!ascending) std::reverse(keys, keys + count);
    for (int32_t i = 0; i < count;) {
      int32_t end = i + 1;
      while (end < count && compareKeys(keys[i], keys[end]) == 0) ++end;
      int32_t equalResult = (keys[i].rank == 0 && realsEqualGiveOne) ? 1 : 0;
      bool newerFirst = ascending ? equalResult == 1 : equalResult != 1;
      // The run's positions ascend after an ascending sort and descend after the reversal.
      if (newerFirst == ascending) std::reverse(keys + i, keys + end);
      i = end;
    }
    auto* sorted = static_cast<SValue*>(MEM_ALLOC_NOCLEAR(sizeof(SValue) * static_cast<size_t>(count)));
    for (int32_t i = 0; i < count; ++i) sorted[i] = items[keys[i].position];
    moveSlots(items, sorted, count);
    MEM_FREE(sorted);
  }
  MEM_FREE(keys);
  return ok;
}

void insertionSort(SValue* items, int32_t count, bool ascending) {
  for (int32_t i = 1; i < count; ++i) {
    SValue v = items[i];
    int32_t j = i;
    while (j > 0) {
      int32_t c = DS_CompareValues(&items[j - 1], &v);
      if (ascending ? c != 1 : c == 1) break;
      --j;
    }
    if (j == i) continue;
    moveSlots(&items[j + 1], &items[j], i - j);
    items[j] = v;
  }
}

}  // namespace

void* CDS_List::operator new(size_t size) {
  if (size != sizeof(CDS_List)) return MemoryManager::AllocateSmall(size, false);
  return MemoryManager::AllocateSmallOf<sizeof(CDS_List)>();
}

void CDS_List::operator delete(void* p, size_t size) {
  if (size == sizeof(CDS_List))
    MemoryManager::ReleaseSmallOf<sizeof(CDS_List)>(p);
  else
    MemoryManager::ReleaseSmall(p, size);
}

CDS_List::~CDS_List() {
  // The structures the values name go first, as Clear takes them; what the values hold goes with the block.
  if (count > 0) {
    owner.clearing = true;
    CDS_Reaper reaper;
    for (int32_t i = 0; i < count; ++i) reaper.Take(&items[i]);
    reaper.Run();
  }
  freeBlock();
}

void CDS_List::freeBlock() {
  SValue* whole = block();
  DS_FreeSlots(whole, front + capacity);
  items = nullptr;
  count = 0;
  capacity = 0;
  front = 0;
}

void CDS_List::reapBlock(CDS_Reaper& reaper) {
  SValue* whole = block();
  const SValue* end = items + count;
  // A plain real, the common slot, neither holds nor owns anything; a marked value is a real (DS_IsMarked), so
  // it holds no block, and only the values from items to the count own structures.
  for (SValue *v = whole, *stop = whole ? whole + front + capacity : nullptr; v < stop; ++v) {
    if (v->kind == KIND_REAL) continue;
    if (Value_KindHoldsBlock(Value_Kind(v)))
      Value_Free(v);
    else if (DS_IsMarked(v) && v >= items && v < end)
      reaper.Take(v);
  }
  MEM_FREE(whole);
  items = nullptr;
  count = 0;
  capacity = 0;
  front = 0;
}

void CDS_List::takeBackFront() {
  if (front == 0) return;
  SValue* base = block();
  moveSlots(base, items, capacity);
  for (int32_t i = capacity; i < capacity + front; ++i) base[i] = SValue{};
  items = base;
  capacity += front;
  front = 0;
}

bool CDS_List::tryReserve(int64_t slots) {
  if (slots <= capacity) return true;
  // Front slots are taken back once they are an eighth of the list, so that a list used as a queue
  // (adds at the end, deletes of the first value) moves its slots once for every count / 8 deletes.
  if (front > 0 && front >= count / 8) takeBackFront();
  if (slots <= capacity) return true;
  SValue* base = block();
  if (!DS_TryGrowSlots(base, front + slots)) return false;
  items = base + front;
  capacity = static_cast<int32_t>(slots);
  return true;
}

void CDS_List::growForAdd() {
  if (count < capacity) return;
  int32_t grow = capacity < 128 ? 16 : capacity / 8;
  if (!tryReserve(static_cast<int64_t>(capacity) + grow)) MemoryManager::OutOfMemory();
}

void CDS_List::Add(const SValue* value) {
  // The copy is made before the slots grow (the value may lie in them). A value that owns no block is
  // copied as Value_Copy copies it, without the call: its kind, and its bits for the kinds that have them.
  SValue copy = {};
  uint32_t kind = Value_Kind(value);
  if (Value_KindHoldsBlock(kind)) {
    Value_Copy(&copy, value);
  } else {
    copy.kind = value->kind;
    if (kind == KIND_REAL || kind == KIND_INT64 || kind == KIND_INT32 || kind == KIND_PTR) copy.value = value->value;
  }
  growForAdd();
  SValue* slot = &items[count++];
  if (Value_KindHoldsBlock(Value_Kind(slot))) Value_Free(slot);
  slot->value = copy.value;
  slot->kind = copy.kind;
}

void CDS_List::AddTaking(SValue* value) {
  growForAdd();
  SValue* slot = &items[count++];
  Value_Free(slot);
  slot->value = value->value;
  slot->kind = value->kind;
  *value = SValue{};
}

void CDS_List::Insert(int32_t index, const SValue* value) {
  if (index < 0 || index > count) return;
  SValue copy = {};
  Value_Copy(&copy, value);
  if (index == 0 && front > 0) {
    // The slot before the first is free: the list starts there.
    --items;
    --front;
    ++capacity;
    ++count;
    items[0].value = copy.value;
    items[0].kind = copy.kind;
    return;
  }
  if (count == capacity && !tryReserve(static_cast<int64_t>(capacity) + 16)) MemoryManager::OutOfMemory();
  DS_ReleaseSlot(&items[count]);
  moveSlots(&items[index + 1], &items[index], count - index);
  items[index].value = copy.value;
  items[index].kind = copy.kind;
  ++count;
}

SValue* CDS_List::Set(int32_t index, const SValue* value, SValue* out) {
  if (index < 0) return nullptr;
  SValue copy = {};
  Value_Copy(&copy, value);
  if (index >= count) {
    // A position past what any block can hold stores nothing, as a negative one does.
    if (static_cast<int64_t>(index) + 1 >= capacity && !tryReserve(static_cast<int64_t>(index) + 17)) {
      Value_Free(&copy);
      return nullptr;
    }
    count = index + 1;
  }
  SValue* slot = &items[index];
  if (out) DS_CopyOut(out, slot);
  Value_Free(slot);
  slot->value = copy.value;
  slot->kind = copy.kind;
  return out;
}

void CDS_List::Replace(int32_t index, const SValue* value) {
  if (index < 0 || index >= count) return;
  DS_CopyIntoSlot(&items[index], value);
}

void CDS_List::Delete(int32_t index) {
  if (index < 0 || index >= count) return;
  Value_Free(&items[index]);
  if (index == 0 && count > 1) {
    items[0] = SValue{};
    ++items;
    ++front;
    --capacity;
    --count;
    return;
  }
  moveSlots(&items[index], &items[index + 1], count - index - 1);
  --count;
  items[count].value.bits = 0;
  items[count].kind = KIND_REAL;
  if (count == 0) takeBackFront();
}

int32_t CDS_List::FindIndex(const SValue* value) const {
  for (int32_t i = 0; i < count; ++i)
    if (DS_CompareValues(&items[i], value) == 0) return i;
  return -1;
}

void CDS_List::Sort(bool ascending) {
  if (count < 2) return;
  if (!fastSort(items, count, ascending)) insertionSort(items, count, ascending);
}

void CDS_List::Shuffle() {
  if (count <= 0) return;
  int64_t draws = 8 * static_cast<int64_t>(count);
  for (int64_t n = 0; n < draws; ++n) {
    int32_t a = Random_Int(count);
    int32_t b = Random_Int(count);
    std::swap(items[a], items[b]);
  }
}

void CDS_List::Clear() {
  owner.clearing = true;
  CDS_Reaper reaper;
  for (int32_t i = 0; i < count; ++i) reaper.Take(&items[i]);
  reaper.Run();
  for (int32_t i = 0; i < count; ++i) DS_ReleaseSlot(&items[i]);
  count = 0;
  takeBackFront();
  owner.clearing = false;
}

void CDS_List::copySlots(const CDS_List* other) {
  freeBlock();
  if (other->capacity <= 0) return;
  DS_GrowSlots(items, other->capacity);
  for (int32_t i = 0; i < other->capacity; ++i) Value_Copy(&items[i], &other->items[i]);
  count = other->count;
  capacity = other->capacity;
}

void CDS_List::Copy(const CDS_List* other) {
  if (other == this) return;
  if (!other) {
    Clear();
    return;
  }
  // The copy is built aside first: other may own this list, and its nested copies must see this list
  // as it was.
  CDS_List built;
  built.copySlots(other);
  CDS_Cloner cloner;
  for (int32_t i = 0; i < built.capacity; ++i) cloner.Remap(&built.items[i]);
  cloner.Run();
  freeBlock();
  items = built.items;
  count = built.count;
  capacity = built.capacity;
  built.items = nullptr;
  built.count = 0;
  built.capacity = 0;
}

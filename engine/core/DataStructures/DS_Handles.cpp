#include "engine/core/DataStructures/DS_Handles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <sys/mman.h>
#endif

#include "engine/core/Base/CoreHooks.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Internal.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"
#include "engine/core/Platform/MemoryManager.h"

SDSTable<CDS_List> gDSLists;
SDSTable<CDS_Map> gDSMaps;

namespace {

template <typename T>
using Table = SDSTable<T>;

// Serials tell a structure from a later one in the same slot (and, freed memory being reused, perhaps at
// the same address).
uint64_t gLastSerial = 0;

Table<CDS_Map>& gMaps = gDSMaps;
Table<CDS_Stack> gStacks;
Table<CDS_Queue> gQueues;
Table<CDS_Grid> gGrids;
Table<CDS_Priority> gPriorities;

double gPrecision = DS_DEFAULT_PRECISION;

// The lowest empty slot below count, else slot count (count grows, the array by 16 slots when full).
template <typename T>
int32_t lowestFree(Table<T>& t) {
  for (int32_t i = t.searchFrom; i < t.count; ++i) {
    if (!t.items[i]) {
      t.searchFrom = i;
      return i;
    }
  }
  t.searchFrom = t.count;
  if (t.count == t.capacity) {
    t.capacity += 16;
    if (t.capacity > t.allocated) {
      t.allocated = std::max(t.capacity, t.allocated + t.allocated / 2);
      MemoryManager::ResizeRef(t.items, sizeof(T*) * static_cast<size_t>(t.allocated), __FILE__, __LINE__);
    }
  }
  return t.count++;
}

template <typename T>
int32_t insert(Table<T>& t, T* s) {
  int32_t i = lowestFree(t);
  t.items[i] = s;
  if (t.serials.size() < static_cast<size_t>(t.capacity)) t.serials.resize(static_cast<size_t>(t.capacity));
  t.serials[static_cast<size_t>(i)] = ++gLastSerial;
  return i;
}

template <typename T>
T* at(const Table<T>& t, int32_t i) {
  return static_cast<uint32_t>(i) < static_cast<uint32_t>(t.count) ? t.items[i] : nullptr;  // count is never negative
}

template <typename T>
T* detach(Table<T>& t, int32_t i) {
  T* s = at(t, i);
  if (s) {
    t.items[i] = nullptr;
    if (i < t.searchFrom) t.searchFrom = i;
  }
  return s;
}

template <typename T>
bool destroy(Table<T>& t, int32_t i) {
  T* s = detach(t, i);
  delete s;
  return s != nullptr;
}

// Deletes every structure of a table (a deletion may empty other slots) and frees its array.
template <typename T>
void freeTable(Table<T>& t) {
  for (int32_t i = 0; i < t.count; ++i) {
    T* s = t.items[i];
    if (!s) continue;
    t.items[i] = nullptr;
    delete s;
  }
  MEM_FREE(t.items);
  t = Table<T>{};
}

template <typename T>
T* const* tableOf(const Table<T>& t, int32_t* count) {
  if (count) *count = t.count;
  return t.items;
}

}  // namespace

float DS_SingleOf(double x) {
  if (std::isnan(x) || std::fabs(x) <= FLT_MAX) return static_cast<float>(x);
  // FLT_MAX plus half its last place: at and above it the conversion rounds to infinity.
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;
  float big = std::fabs(x) < kOverflow ? FLT_MAX : INFINITY;
  return x < 0 ? -big : big;
}

void DS_SetPrecision(double x) { gPrecision = std::fabs(x); }

double DS_GetPrecision() { return gPrecision; }

int32_t DS_CompareValues(const SValue* a, const SValue* b) {
  if (a->kind == KIND_REAL && b->kind == KIND_REAL) {
    float diff = DS_SingleOf(a->value.real) - DS_SingleOf(b->value.real);
    if (std::fabs(static_cast<double>(diff)) < gPrecision) return 0;
    return diff < 0 ? -1 : 1;
  }
  if (a->kind == KIND_STRING && b->kind == KIND_STRING) {
    if (!a->value.text || !b->value.text) return 1;
    int c = std::strcmp(a->value.text, b->value.text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a->kind == KIND_REAL ? -1 : 1;
}

void DS_CopyOut(SValue* dst, const SValue* src) {
  Value_Copy(dst, src);
  dst->kind &= ~(VALUE_FLAG_DS_MAP | VALUE_FLAG_DS_LIST);
}

void DS_CopyIntoSlot(SValue* slot, const SValue* v) {
  if (slot == v) return;
  uint32_t from = Value_Kind(v), to = Value_Kind(slot);
  bool plainFrom = from == KIND_REAL || from == KIND_INT64 || from == KIND_INT32 || from == KIND_PTR;
  if (plainFrom && !Value_KindHoldsBlock(to)) {
    slot->value = v->value;
    slot->kind = v->kind;
    return;
  }
  SValue copy = {};
  Value_Copy(&copy, v);
  Value_Free(slot);
  slot->value = copy.value;
  slot->kind = copy.kind;
}

void DS_AdviseHugePages(void* block, size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes < kHugePage) return;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void DS_GrowSlots(SValue*& block, int64_t slots) {
  if (!DS_TryGrowSlots(block, slots)) MemoryManager::OutOfMemory();
}

bool DS_TryGrowSlots(SValue*& block, int64_t slots) {
  if (slots <= 0) return true;
  constexpr int64_t kMaxSlots = static_cast<int64_t>(MemoryManager::kMaxBlockSize / sizeof(SValue));
  if (slots > kMaxSlots) return false;
  int64_t held = MemoryManager::BlockSize(block) / static_cast<int64_t>(sizeof(SValue));
  if (slots <= held) return true;
  // A block that grows grows by half again at least, so that structures whose capacity steps by 16
  // slots stay linear; the slots past a structure's capacity stay real 0.
  int64_t want = held > 0 ? std::max(slots, std::min(held + held / 2, kMaxSlots)) : slots;
  void* p = block;
  bool grown = MemoryManager::TryResizeRef(&p, static_cast<size_t>(want) * sizeof(SValue), __FILE__, __LINE__) ||
               MemoryManager::TryResizeRef(&p, static_cast<size_t>(slots) * sizeof(SValue), __FILE__, __LINE__);
  block = static_cast<SValue*>(p);
  return grown;
}

void DS_FreeSlots(SValue*& block, int32_t n) {
  // Only texts and arrays hold anything beyond their slot; the block goes as a whole.
  for (int32_t i = 0; block && i < n; ++i) {
    if (Value_KindHoldsBlock(Value_Kind(&block[i]))) Value_Free(&block[i]);
  }
  MEM_FREE(block);
  block = nullptr;
}

CDS_Map* const* DS_GetMaps(int32_t* count) { return tableOf(gMaps, count); }
CDS_List* const* DS_GetLists(int32_t* count) { return tableOf(gDSLists, count); }
CDS_Stack* const* DS_GetStacks(int32_t* count) { return tableOf(gStacks, count); }
CDS_Queue* const* DS_GetQueues(int32_t* count) { return tableOf(gQueues, count); }
CDS_Grid* const* DS_GetGrids(int32_t* count) { return tableOf(gGrids, count); }
CDS_Priority* const* DS_GetPriorities(int32_t* count) { return tableOf(gPriorities, count); }

bool DS_Exists(int32_t index, int32_t kind) {
  switch (kind) {
    case DS_KIND_MAP:
      return at(gMaps, index) != nullptr;
    case DS_KIND_LIST:
      return at(gDSLists, index) != nullptr;
    case DS_KIND_STACK:
      return at(gStacks, index) != nullptr;
    case DS_KIND_QUEUE:
      return at(gQueues, index) != nullptr;
    case DS_KIND_GRID:
      return at(gGrids, index) != nullptr;
    case DS_KIND_PRIORITY:
      return at(gPriorities, index) != nullptr;
    default:
      return false;
  }
}

uint64_t DS_MapSerial(int32_t index) { return at(gMaps, index) ? gMaps.serials[static_cast<size_t>(index)] : 0; }
CDS_Stack* DS_StackAt(int32_t index) { return at(gStacks, index); }
CDS_Queue* DS_QueueAt(int32_t index) { return at(gQueues, index); }
CDS_Grid* DS_GridAt(int32_t index) { return at(gGrids, index); }
CDS_Priority* DS_PriorityAt(int32_t index) { return at(gPriorities, index); }

namespace {

// The index and the two coordinates as whole numbers, each the real it was (the coordinates tested as a
// pair). A truncation gives INT32_MIN for anything out of range or not a number, which then differs
// from the real unless the real is INT32_MIN itself.
inline bool wholeThree(double index, double x, double y, int32_t* i, int32_t* ix, int32_t* iy) {
#if defined(__SSE2__)
  __m128d pair = _mm_set_pd(y, x);
  __m128i whole = _mm_cvttpd_epi32(pair);
  int32_t first = _mm_cvttsd_si32(_mm_set_sd(index));
  if (_mm_movemask_pd(_mm_cmpneq_pd(_mm_cvtepi32_pd(whole), pair)) != 0 || static_cast<double>(first) != index)
    return false;
  *i = first;
  *ix = _mm_cvtsi128_si32(whole);
  *iy = _mm_cvtsi128_si32(_mm_srli_si128(whole, 4));
  return true;
#else
  const double reals[3] = {index, x, y};
  int32_t* wholes[3] = {i, ix, iy};
  for (int k = 0; k < 3; ++k) {
    if (!(reals[k] > -2147483649.0 && reals[k] < 2147483648.0)) return false;
    *wholes[k] = static_cast<int32_t>(reals[k]);
    if (static_cast<double>(*wholes[k]) != reals[k]) return false;
  }
  return true;
#endif
}

}  // namespace

bool DS_GridRealAtReals(double* out, double index, double x, double y) {
  int32_t i, column, row;
  if (!wholeThree(index, x, y, &i, &column, &row)) return false;
  const CDS_Grid* grid = at(gGrids, i);
  if (!grid) return false;
  const SValue* cell = grid->GetCell(column, row);
  if (!cell) {
    *out = 0;
    return true;
  }
  // A script that reads a cell mostly reads the cells above and below it next (the neighbours of a search
  // or a stencil): a row apart, in other cache lines, so they are fetched while the script goes on. A
  // prefetch never faults, and an address outside the block costs only the fetch.
  uintptr_t address = reinterpret_cast<uintptr_t>(cell);
  uintptr_t rowBytes = sizeof(SValue) * static_cast<uintptr_t>(grid->width);
  __builtin_prefetch(reinterpret_cast<const void*>(address + rowBytes));
  __builtin_prefetch(reinterpret_cast<const void*>(address - rowBytes));
  if (Value_Kind(cell) != KIND_REAL) return false;
  *out = cell->value.real;
  return true;
}

bool DS_GridStoreRealAtReals(double* out, double index, double x, double y, double value) {
  int32_t i, column, row;
  if (!wholeThree(index, x, y, &i, &column, &row)) return false;
  CDS_Grid* grid = at(gGrids, i);
  if (!grid) return false;
  // A real over a plain real (no marks in its kind word) is stored in place; anything else the cell held
  // is released, and its kind word reset, by the grid's store.
  SValue* cell = grid->GetCell(column, row);
  if (cell && cell->kind == KIND_REAL) cell->value.real = value;
  else if (!grid->StoreReal(column, row, value)) return false;
  *out = 0;
  return true;
}

int32_t DS_MapCreate(int32_t buckets) { return insert(gMaps, new CDS_Map(buckets)); }
int32_t DS_ListCreate() { return insert(gDSLists, new CDS_List()); }
int32_t DS_StackCreate() { return insert(gStacks, new CDS_Stack()); }
int32_t DS_QueueCreate() { return insert(gQueues, new CDS_Queue()); }
int32_t DS_GridCreate(int32_t width, int32_t height) { return insert(gGrids, new CDS_Grid(width, height)); }
int32_t DS_PriorityCreate() { return insert(gPriorities, new CDS_Priority()); }

int32_t DS_MapInsert(CDS_Map* map) { return insert(gMaps, map); }
int32_t DS_ListInsert(CDS_List* list) { return insert(gDSLists, list); }
CDS_Map* DS_MapDetach(int32_t index) { return detach(gMaps, index); }
CDS_List* DS_ListDetach(int32_t index) { return detach(gDSLists, index); }

bool DS_ListDestroy(int32_t index) {
  if (!at(gDSLists, index)) return false;
  CDS_Reaper reaper;
  reaper.Queue(DS_KIND_LIST, index);
  reaper.Run();
  return true;
}

bool DS_MapDestroy(int32_t index) {
  if (!at(gMaps, index)) {
    Core_RuntimeError(DS_MISSING_MESSAGE, false);
    return false;
  }
  CDS_Reaper reaper;
  reaper.Queue(DS_KIND_MAP, index);
  reaper.Run();
  return true;
}

bool DS_StackDestroy(int32_t index) { return destroy(gStacks, index); }
bool DS_QueueDestroy(int32_t index) { return destroy(gQueues, index); }
bool DS_PriorityDestroy(int32_t index) { return destroy(gPriorities, index); }

bool DS_GridDestroy(int32_t index) {
  CDS_Grid* grid = detach(gGrids, index);
  if (!grid) return false;
  grid->FreeCells();
  delete grid;
  return true;
}

int32_t DS_MapNewIndex() { return lowestFree(gMaps); }

bool DS_MapPlace(int32_t index, CDS_Map* map) {
  if (!map || index < 0 || index >= gMaps.count || gMaps.items[index]) return false;
  gMaps.items[index] = map;
  return true;
}

void DS_QueueEnqueueValues(int32_t queue, int32_t n, const SDSQueueValue* values) {
  CDS_Queue* q = at(gQueues, queue);
  if (!q || !values) return;
  for (int32_t i = 0; i < n; ++i) {
    SValue v = {};
    if (values[i].text)
      Value_SetString(&v, values[i].text);
    else
      Value_SetReal(&v, values[i].real);
    q->Enqueue(&v);
    Value_Free(&v);
  }
}

void DS_QueueDequeue(int32_t queue, SValue* out) {
  Value_SetReal(out, 0.0);
  CDS_Queue* q = at(gQueues, queue);
  if (!q) return;
  if (SValue* slot = q->Dequeue()) DS_CopyOut(out, slot);
}

int32_t DS_QueueSize(int32_t queue) {
  CDS_Queue* q = at(gQueues, queue);
  return q ? q->Size() : 0;
}

void DS_QueueClear(int32_t queue) {
  if (CDS_Queue* q = at(gQueues, queue)) q->Clear();
}

void DS_FreeAll() {
  freeTable(gMaps);
  freeTable(gDSLists);
  freeTable(gStacks);
  freeTable(gQueues);
  freeTable(gGrids);
  freeTable(gPriorities);
}

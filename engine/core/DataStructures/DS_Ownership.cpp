// The walks over owned structures: destroying them (CDS_Reaper) and copying them (CDS_Cloner), both with
// explicit work lists so that deep nesting cannot exhaust the stack and cycles end.
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/DataStructures/DS_Internal.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Both walks read a value's mark as ownership: a flag in kind tells map from list, and the real
// holds the index. The reaper pops references off a stack, and each structure destroyed puts its
// own marked values back on it. The cloner keeps a queue: Remap makes an empty copy, queues a job
// to fill it and points the value at it, and Run fills the copies, remapping their values in turn.
// copyIndex in the owner state links a source to its copy until the cloner's destructor resets it.
constexpr uint32_t kMarks = VALUE_FLAG_DS_MAP | VALUE_FLAG_DS_LIST;
// copyIndex of a structure made by the running copy: marks that name it were dangling before the copy.
constexpr int32_t kFreshCopy = -2;

int32_t markedKind(const SValue* v) { return (v->kind & VALUE_FLAG_DS_MAP) ? DS_KIND_MAP : DS_KIND_LIST; }

int32_t markedIndex(const SValue* v) { return Convert_RealToInt32(v->value.real); }

// Grows a work array of T to hold one more item.
template <typename T>
void reserveOne(T*& items, int32_t count, int32_t& capacity) {
  if (count < capacity) return;
  capacity = capacity ? capacity * 2 : 16;
  MemoryManager::ResizeRef(items, sizeof(T) * static_cast<size_t>(capacity), __FILE__, __LINE__);
}

}  // namespace

CDS_Reaper::~CDS_Reaper() {
  if (m_refs != m_inline) MEM_FREE(m_refs);
}

void CDS_Reaper::Take(SValue* v) {
  if (!DS_IsMarked(v)) return;
  Queue(markedKind(v), markedIndex(v));
  // Cleared only after queueing, since markedKind reads these flags; the value is then a plain
  // real.
  v->kind &= ~kMarks;
}

void CDS_Reaper::Queue(int32_t kind, int32_t index) {
  // The inline array is no heap block to resize, so the first overflow copies it into a new block
  // of twice the size.
  if (m_count == m_capacity && m_refs == m_inline) {
    Ref* block = nullptr;
    MemoryManager::ResizeRef(block, sizeof(Ref) * static_cast<size_t>(kInline) * 2, __FILE__, __LINE__);
    std::memcpy(block, m_inline, sizeof m_inline);
    m_refs = block;
    m_capacity = kInline * 2;
  }
  reserveOne(m_refs, m_count, m_capacity);
  m_refs[m_count++] = Ref{kind, index};
}

void CDS_Reaper::Run() {
  while (m_count > 0) {
    // Taken by value: the nested references queued below may overwrite this place or move the
    // block.
    Ref ref = m_refs[--m_count];
    if (ref.kind == DS_KIND_MAP) {
      CDS_Map* map = DS_MapAt(ref.index);
      if (!map || map->owner.clearing) continue;
      DS_MapDetach(ref.index);
      map->takeEntries(*this);
      delete map;
    } else {
      CDS_List* list = DS_ListAt(ref.index);
      if (!list || list->owner.clearing) continue;
      DS_ListDetach(ref.index);
      // Its values taken and its block freed in one pass: the deletion has nothing left to free.
      list->reapBlock(*this);
      delete list;
    }
  }
}

CDS_Cloner::~CDS_Cloner() {
  for (int32_t i = 0; i < m_count; ++i) {
    const Job& j = m_jobs[i];
    if (j.kind == DS_KIND_MAP) {
      // Back to -1, so that the next cloner sees neither structure as already copied; both must
      // still exist here.
      static_cast<CDS_Map*>(j.source)->owner.copyIndex = -1;
      static_cast<CDS_Map*>(j.copy)->owner.copyIndex = -1;
    } else {
      static_cast<CDS_List*>(j.source)->owner.copyIndex = -1;
      static_cast<CDS_List*>(j.copy)->owner.copyIndex = -1;
    }
  }
  MEM_FREE(m_jobs);
}

void CDS_Cloner::push(const Job& job) {
  reserveOne(m_jobs, m_count, m_capacity);
  m_jobs[m_count++] = job;
}

void CDS_Cloner::Remap(SValue* v) {
  if (!DS_IsMarked(v)) return;
  int32_t kind = markedKind(v);
  int32_t index = markedIndex(v);
  SDSOwnerState* state = nullptr;
  CDS_Map* map = nullptr;
  CDS_List* list = nullptr;
  if (kind == DS_KIND_MAP) {
    map = DS_MapAt(index);
    if (map) state = &map->owner;
  } else {
    list = DS_ListAt(index);
    if (list) state = &list->owner;
  }
  // copyIndex is -1 for a structure not yet copied, kFreshCopy for a copy, and otherwise the index
  // of the source's copy.
  if (!state || state->copyIndex == kFreshCopy) {
    v->kind &= ~kMarks;
    return;
  }
  if (state->copyIndex < 0) {
    if (map) {
      auto* copy = new CDS_Map(map->BucketCount());
      copy->owner.copyIndex = kFreshCopy;
      // Recorded before any contents are copied, which ends cycles: if a list holding itself is
      // copied to index 7, its inner mark later finds 7 here and makes no second copy.
      state->copyIndex = DS_MapInsert(copy);
      push(Job{kind, map, copy});
    } else {
      auto* copy = new CDS_List();
      copy->owner.copyIndex = kFreshCopy;
      state->copyIndex = DS_ListInsert(copy);
      push(Job{kind, list, copy});
    }
  }
  v->value.bits = 0;
  v->value.real = state->copyIndex;
}

void CDS_Cloner::Run() {
  while (m_next < m_count) {
    // Taken by value, as Remap may grow m_jobs; finished jobs stay in the array for the
    // destructor.
    Job j = m_jobs[m_next++];
    if (j.kind == DS_KIND_MAP) {
      auto* copy = static_cast<CDS_Map*>(j.copy);
      copy->copyEntries(static_cast<const CDS_Map*>(j.source));
      auto it = copy->Begin();
      for (MapEntry* e = it.First(); e; e = it.Next()) Remap(&e->value);
    } else {
      auto* copy = static_cast<CDS_List*>(j.copy);
      copy->copySlots(static_cast<const CDS_List*>(j.source));
      // Runs to the capacity, so marks in slots past the list's length are remapped too.
      for (int32_t i = 0; i < copy->capacity; ++i) Remap(&copy->items[i]);
    }
  }
}

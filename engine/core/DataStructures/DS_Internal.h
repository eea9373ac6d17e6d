// What the data-structure files share among themselves: slot helpers, table insertion and removal,
// and the walks that destroy and copy the structures that lists and maps own through marks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/core/DataStructures/DS_Handles.h"

// Slots are whole SValue records; blocks of them come from the memory manager and read as real 0 when
// they grow.
static_assert(sizeof(SValue) == 16);

// Releases what a slot holds and leaves it real 0 (its extra word untouched).
inline void DS_ReleaseSlot(SValue* slot) {
  Value_Free(slot);
  slot->kind = KIND_REAL;
}
// Stores a copy of v in a slot, releasing what the slot held; v may point into the same block.
void DS_CopyIntoSlot(SValue* slot, const SValue* v);
// Grows a block of slots to hold at least slots values (new slots real 0); a block that already holds
// slots grows by half again at least. A count that the memory manager cannot provide ends the program
// as out of memory.
void DS_GrowSlots(SValue*& block, int64_t slots);
// The same for a count that comes from a script: false, with the block as it was, for a count that the
// memory manager cannot provide.
bool DS_TryGrowSlots(SValue*& block, int64_t slots);
// From 2 MB on, asks that the whole huge pages of a block of bytes lie in huge pages where they can:
// reads at random or a row apart land pages apart, and over small pages most of them would first walk
// the page tables. Given before the block is first touched, the advice holds from its first fault.
void DS_AdviseHugePages(void* block, size_t bytes);
// Releases the first n slots of a block and frees it; block becomes null.
void DS_FreeSlots(SValue*& block, int32_t n);
// A double rounded to single precision as the hardware conversion does, without undefined behaviour for
// magnitudes beyond the float range: the precision at which DS_CompareValues compares reals.
float DS_SingleOf(double x);

// Puts a new structure into the lowest free slot of its table; its index.
int32_t DS_MapInsert(CDS_Map* map);
int32_t DS_ListInsert(CDS_List* list);
// Empties the slot of a valid index and gives the structure it held (null for an invalid index).
CDS_Map* DS_MapDetach(int32_t index);
CDS_List* DS_ListDetach(int32_t index);

// The transient state of a list or a map during the walks below.
struct SDSOwnerState {
  bool clearing = false;   // its Clear is running: marks on it are not followed
  int32_t copyIndex = -1;  // during a copy: the index of the structure copied from it
};

// Destroys owned structures without recursion: each marked value handed to Take loses its mark and
// queues its structure; Run empties the slot of each queued structure, queues what it owns in turn and
// deletes it. Structures already gone or being cleared are skipped, so each goes once and cycles end.
class CDS_Reaper {
 public:
  CDS_Reaper() = default;
  ~CDS_Reaper();
  CDS_Reaper(const CDS_Reaper&) = delete;
  CDS_Reaper& operator=(const CDS_Reaper&) = delete;

  // Queues the structure a marked value owns and clears the marks; other values are left alone.
  void Take(SValue* v);
  // Queues a structure by kind (DS_KIND_MAP or DS_KIND_LIST) and index.
  void Queue(int32_t kind, int32_t index);
  void Run();

 private:
  struct Ref {
    int32_t kind;
    int32_t index;
  };
  static constexpr int32_t kInline = 8;
  // The first refs live in the reaper itself; more move to a block (m_refs points at one or the other).
  Ref m_inline[kInline];
  Ref* m_refs = m_inline;
  int32_t m_count = 0;
  int32_t m_capacity = kInline;
};

// Gives a copied container its own nested structures: Remap replaces the index of each marked value by
// the index of a new copy of the structure it names (one copy per structure, shared marks and cycles
// reproduced among the copies); Run fills the copies, recursively without recursion. A mark naming no
// structure is dropped, leaving a plain real.
class CDS_Cloner {
 public:
  CDS_Cloner() = default;
  ~CDS_Cloner();
  CDS_Cloner(const CDS_Cloner&) = delete;
  CDS_Cloner& operator=(const CDS_Cloner&) = delete;

  void Remap(SValue* v);
  void Run();

 private:
  struct Job {
    int32_t kind;
    void* source;  // CDS_Map* or CDS_List*
    void* copy;
  };
  void push(const Job& job);
  Job* m_jobs = nullptr;
  int32_t m_count = 0;  // jobs ever queued (also the structures whose copyIndex is set)
  int32_t m_next = 0;   // next job to run
  int32_t m_capacity = 0;
};

// The script data structures by index: one table per kind (maps, lists, stacks, queues, grids, priority
// queues), the ordering of values with its precision, and the calls by index of the platform code.
// A structure's index is its slot: creation takes the lowest empty slot below the table's count, else
// slot count (the table grows by 16 slots when full); destruction empties the slot; tables never shrink.
// Main thread only: nothing here locks.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/Base/Value.h"

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

// The kind numbers of ds_exists.
enum DSKind : int32_t {
  DS_KIND_MAP = 1,
  DS_KIND_LIST = 2,
  DS_KIND_STACK = 3,
  DS_KIND_QUEUE = 4,
  DS_KIND_GRID = 5,
  DS_KIND_PRIORITY = 6,
};

// The message of the built-ins (and of DS_MapDestroy) for an invalid index.
inline constexpr const char* DS_MISSING_MESSAGE = "Data structure with index does not exist.";
inline constexpr double DS_DEFAULT_PRECISION = 1e-08;
// The bucket count of a map created without one.
inline constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 4096;

// The data-structure epsilon: DS_SetPrecision stores |x| (ds_set_precision).
void DS_SetPrecision(double x);
double DS_GetPrecision();

// -1, 0 or 1. Kind words are tested whole: two plain reals compare in single precision against the
// epsilon (equal only when the difference is strictly below it), two strings byte-wise (1 when either
// has no text); otherwise -1 when a is a plain real, else 1.
int32_t DS_CompareValues(const SValue* a, const SValue* b);

// A value owns a nested structure when the low 16 bits of its kind word are 0 and bit 31 (a map) or
// bit 30 (a list) is set; its real, truncated, is the index.
inline bool DS_IsMarked(const SValue* v) {
  return (v->kind & 0xFFFFu) == 0 && (v->kind & (VALUE_FLAG_DS_MAP | VALUE_FLAG_DS_LIST)) != 0;
}
// Value_Copy without the ownership marks: what the built-ins hand out to scripts, so that a value read
// from one container never makes another container own the same structure.
void DS_CopyOut(SValue* dst, const SValue* src);

// The tables, for the debugger views and the motion-planning grids: the slot array and its count (the
// high-water mark). Slots may be null.
CDS_Map* const* DS_GetMaps(int32_t* count);
CDS_List* const* DS_GetLists(int32_t* count);
CDS_Stack* const* DS_GetStacks(int32_t* count);
CDS_Queue* const* DS_GetQueues(int32_t* count);
CDS_Grid* const* DS_GetGrids(int32_t* count);
CDS_Priority* const* DS_GetPriorities(int32_t* count);

// ds_exists: 0 <= index < count of the kind's table and the slot is filled. False for an unknown kind.
bool DS_Exists(int32_t index, int32_t kind);

// One index table: slot i holds the structure of index i or null; count is the high-water mark.
template <typename T>
struct SDSTable {
  int32_t capacity = 0;
  T** items = nullptr;
  int32_t allocated = 0;  // slots of items: capacity or more, grown by half again so filling is linear
  int32_t count = 0;
  int32_t searchFrom = 0;  // every slot below it is filled
  std::vector<uint64_t> serials;  // slot i: the serial of the structure put there last
};
// The list and map tables, owned and changed by DS_Handles.cpp alone; read inline by DS_ListAt and
// DS_MapAt, so that the list and map built-ins find their structure without a call.
extern SDSTable<CDS_List> gDSLists;
extern SDSTable<CDS_Map> gDSMaps;

// The structure of an index, or null when the index is not valid.
inline CDS_Map* DS_MapAt(int32_t index) {
  // count is never negative: one unsigned compare also refuses a negative index.
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(gDSMaps.count) ? gDSMaps.items[index] : nullptr;
}
inline CDS_List* DS_ListAt(int32_t index) {
  // count is never negative: one unsigned compare also refuses a negative index.
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(gDSLists.count) ? gDSLists.items[index] : nullptr;
}
CDS_Stack* DS_StackAt(int32_t index);
CDS_Queue* DS_QueueAt(int32_t index);
CDS_Grid* DS_GridAt(int32_t index);
CDS_Priority* DS_PriorityAt(int32_t index);
// The cell (x, y) of the grid of an index when it is a plain real: true with *out that real, or 0 for a
// cell outside the grid; false when the index or a coordinate is not a whole number in the int range,
// no grid has that index or the cell holds anything else (the shape of a three-real built-in form).
bool DS_GridRealAtReals(double* out, double index, double x, double y);
// Stores a real into the cell (x, y) of the grid of an index (what the cell held released), *out set to
// 0; false, with nothing changed, for reals that are not whole, no grid with that index or a cell
// outside it.
bool DS_GridStoreRealAtReals(double* out, double index, double x, double y, double value);
// A number that no other map ever had (0 when the index is not valid): a map destroyed and replaced by
// another in the same slot has a new one.
uint64_t DS_MapSerial(int32_t index);

// Creators: a new empty structure in the lowest free slot; its index.
int32_t DS_MapCreate(int32_t buckets = DS_MAP_DEFAULT_BUCKETS);
int32_t DS_ListCreate();
int32_t DS_StackCreate();
int32_t DS_QueueCreate();
int32_t DS_GridCreate(int32_t width, int32_t height);
int32_t DS_PriorityCreate();

// Destroyers: false for an invalid index. Maps and lists first destroy the structures they own through
// marks (and what those own in turn; each at most once, a structure that holds itself included).
bool DS_ListDestroy(int32_t index);
bool DS_StackDestroy(int32_t index);
bool DS_QueueDestroy(int32_t index);
bool DS_GridDestroy(int32_t index);
bool DS_PriorityDestroy(int32_t index);
// The body of ds_map_destroy: an invalid index reports "Data structure with index does not exist."
// (non-fatal) and gives false.
bool DS_MapDestroy(int32_t index);

// Reserves the lowest free slot of the map table (the table grows as for a creation) and gives its
// index with the slot still empty; DS_MapPlace must fill it before anything else creates a map.
int32_t DS_MapNewIndex();
// Puts a map into an empty slot below the table's count; false (the map is not taken) otherwise.
bool DS_MapPlace(int32_t index, CDS_Map* map);

// One entry of DS_MapCreateFromEntries: a string key (null gives a key without text) and as value the
// taken text when it is given, else the text when it is given, else the real. A taken text is a tracked
// block that the map keeps as the value without copying it (freed at once when the key repeats).
struct SDSMapEntryInit {
  const char* key;
  double real;
  const char* text;
  char* takenText = nullptr;
};
// A new map of the default bucket count holding the entries (a repeated key keeps its first value), in
// the lowest free map slot; its index. Every asynchronous event map is built by it on the main thread.
int32_t DS_MapCreateFromEntries(int32_t n, const SDSMapEntryInit* entries);
int32_t DS_MapCreateFromEntries(std::initializer_list<SDSMapEntryInit> entries);

// One value of DS_QueueEnqueueValues: a string when text is given, else the real.
struct SDSQueueValue {
  double real;
  const char* text;
};
// Queue calls by index for the platform code; a negative or invalid index does nothing (size 0,
// out real 0).
void DS_QueueEnqueueValues(int32_t queue, int32_t n, const SDSQueueValue* values);
// out (released or fresh) receives the head value, or real 0 for an empty queue.
void DS_QueueDequeue(int32_t queue, SValue* out);
int32_t DS_QueueSize(int32_t queue);
void DS_QueueClear(int32_t queue);

// Destroys every structure of every table and frees the tables (shut-down and tests).
void DS_FreeAll();

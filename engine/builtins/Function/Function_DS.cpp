// The "DS.." family's table and registration, its argument reader, the general built-ins and the
// release-mode switch of the grid accessors.
#include "engine/builtins/Function/Function_DS.h"

#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_DS_Internal.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

// The accessors that ds_grid_set and ds_grid_get are bound to.
bool gGridChecked = true;

// Both pickers read gGridChecked when they are called, so the flag has to be set before their
// result is used for a rebind.
BuiltInFunction gridSetFunction() { return gGridChecked ? F_DsGridSet : F_DsGridSet_Unchecked; }
BuiltInFunction gridGetFunction() { return gGridChecked ? F_DsGridGet : F_DsGridGet_Unchecked; }

// The forms of the checked accessors (a rebind drops them): whole reals naming a grid read a cell that
// holds a real (real 0 outside the grid) and store a real into a cell inside it; anything else is left
// to the built-in.
void setGridForms() {
  // The same helper answers ds_grid_get here and through F_DsGridGet_AllReals below, which only
  // unpacks an argument array for it, so both forms of the read agree on every cell.
  Code_Function_SetThreeRealForm("ds_grid_get", DS_GridRealAtReals);
  Code_Function_SetFourRealForm("ds_grid_set", DS_GridStoreRealAtReals);
  Code_Function_SetRealsForm("ds_grid_get", F_DsGridGet_AllReals);
}

}  // namespace

bool DSFn_Number(const SValue& v, double* out) { return Value_Number(&v, out); }

// The false makes the report non-fatal: the script goes on, so callers must themselves stop using
// the structure they did not get.
void DSFn_ReportMissing() { Error_ShowRuntime(DS_MISSING_MESSAGE, false); }

const char* DSFn_Text(const SValue& v) { return Value_TextOrNull(&v); }

// The out-of-line half of DSFn_CopyOut. It gets the cases that the inline part does not store
// directly: a slot holding something other than a real, or a result that holds a string at that
// moment. The slot is never null when the call comes from there.
void DSFn_CopyOutSlowly(SValue& result, const SValue* slot) { DS_CopyOut(&result, slot); }

// Only too few arguments fail: with need 2, an argc of 3 passes. A null args is accepted only when
// need is 0. The name is kept as a pointer for later reports, so it must outlive the reader; a
// string literal does.
CDSArgs::CDSArgs(const char* name, int32_t argc, SValue* args, int32_t need)
    : m_name(name), m_args(args), m_ok(argc >= need && (need == 0 || args)) {
  // The constructor cannot stop the built-in. It leaves m_ok false, which turns every later read
  // into 0 or null, and the caller must test ok() or the returned pointer before it acts.
  if (!m_ok) Code_Function_ErrorArgCount(name);
}

// The test of m_ok comes before m_args is touched, because args may be null after a failed count.
// A failure here clears m_ok, so one call gives one report however many of its arguments are bad.
// The 0 returned on failure looks like a genuine 0; only ok() tells them apart.
double CDSArgs::Real(int32_t i) {
  double x = 0;
  if (!m_ok) return 0;
  if (!DSFn_Number(m_args[i], &x)) {
    m_ok = false;
    Code_Function_ErrorArgType(m_name);
    return 0;
  }
  return x;
}

// A whole real such as 7.0 is taken at once, without conversion. The rest goes through Real and is
// then rounded halves to even, so 2.5 gives 2 and 3.5 gives 4.
int32_t CDSArgs::Round(int32_t i) {
  int32_t whole;
  if (m_ok && DSFn_WholeReal(m_args[i], &whole)) return whole;
  // Real also covers a reader that has already failed, where it gives 0 without a second report.
  // It may clear m_ok itself, hence the new test on the next line.
  double x = Real(i);
  return m_ok ? Convert_RoundToInt32(x) : 0;
}

// Drops the fraction where Round would not: 2.7 gives 2 here and 3 there.
int32_t CDSArgs::Trunc(int32_t i) {
  double x = Real(i);
  return m_ok ? Convert_RealToInt32(x) : 0;
}

// Reads a handle without asking whether the structure exists; lookup does that. It does not use
// Real, because a handle that is not a number must be reported as a missing structure and not as
// an illegal type. On failure neither *out nor m_lastHandle is changed.
bool CDSArgs::handle(int32_t i, bool truncate, int32_t* out) {
  double x = 0;
  if (!m_ok) return false;
  // For a whole value rounding and truncating agree, so truncate matters only further down.
  if (DSFn_WholeReal(m_args[i], out)) {
    m_lastHandle = *out;
    return true;
  }
  if (!DSFn_Number(m_args[i], &x)) {
    m_ok = false;
    DSFn_ReportMissing();
    return false;
  }
  *out = truncate ? Convert_RealToInt32(x) : Convert_RoundToInt32(x);
  // The converted number is kept, not the argument: 1.6 is remembered as 2, or as 1 when
  // truncating. Each lookup overwrites it, so after a destination and a source have been read
  // LastHandle names the source.
  m_lastHandle = *out;
  return true;
}

// The shared path of the six typed readers below; at is the accessor that turns an index into a
// structure of the wanted kind. A null result always goes with m_ok false, so a caller may test
// either one.
template <typename T>
T* CDSArgs::lookup(int32_t i, bool truncate, T* (*at)(int32_t)) {
  int32_t index = -1;
  // handle has already reported its failure, or the reader had failed earlier, so nothing more is
  // reported here.
  if (!handle(i, truncate, &index)) return nullptr;
  T* found = at(index);
  if (!found) {
    m_ok = false;
    DSFn_ReportMissing();
  }
  return found;
}

// Stacks, lists and grids let the caller choose truncation, as ds_grid_sort does for its grid; the
// other kinds always round.
CDS_Stack* CDSArgs::Stack(int32_t i, bool truncate) { return lookup(i, truncate, DS_StackAt); }
CDS_Queue* CDSArgs::Queue(int32_t i) { return lookup(i, false, DS_QueueAt); }
CDS_List* CDSArgs::List(int32_t i, bool truncate) { return lookup(i, truncate, DS_ListAt); }
CDS_Map* CDSArgs::Map(int32_t i) { return lookup(i, false, DS_MapAt); }
CDS_Priority* CDSArgs::Priority(int32_t i) { return lookup(i, false, DS_PriorityAt); }
CDS_Grid* CDSArgs::Grid(int32_t i, bool truncate) { return lookup(i, truncate, DS_GridAt); }

BUILTIN(F_DsSetPrecision) {
  CDSArgs a("ds_set_precision", argc, args, 1);
  double p = a.Real(0);
  // Without this test a failed read would set the precision to the 0 that Real returns.
  if (a.ok()) DS_SetPrecision(p);
}

// Does without CDSArgs on purpose of its result: too few arguments or a non-number are not
// reported and leave the result as the caller preset it. Both the index and the kind are rounded,
// so an index of 2.5 asks about structure 2.
BUILTIN(F_DsExists) {
  double index = 0, kind = 0;
  if (argc < 2 || !args || !DSFn_Number(args[0], &index) || !DSFn_Number(args[1], &kind)) return;
  bool exists = DS_Exists(Convert_RoundToInt32(index), Convert_RoundToInt32(kind));
  Value_SetReal(&result, exists ? 1.0 : 0.0);
}

// A real is passed to AddKeyValue with a null text, while DS_MapAddString passes real 0 with a
// text that is not null.
void DS_MapAddReal(int32_t map, const char* key, double value) {
  if (CDS_Map* m = DS_MapAt(map)) m->AddKeyValue(key, value, nullptr);
}

void DS_MapAddString(int32_t map, const char* key, const char* value) {
  // A null value becomes an empty text, since a null text is what DS_MapAddReal passes for a real
  // entry.
  if (CDS_Map* m = DS_MapAt(map)) m->AddKeyValue(key, 0, value ? value : "");
}

namespace {

// Each row gives the script name, the implementation and the argument count, with -1 where no
// fixed count applies, as for ds_list_add. A fixed count should match the need that the
// implementation gives CDSArgs: ds_grid_set has 4 in both places. The names are repeated as
// strings in the set-up calls of this file, so a renamed row must be changed there too.
const SBuiltInEntry kDSTable[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},

    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},

    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},

    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},

    {"ds_map_create", F_DsMapCreate, -1},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},

    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},

    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_sort", F_DsGridSort, 3},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
};
// Adding or removing a row stops the build until this number is changed as well. It checks the
// number of rows only, not their names or counts.
static_assert(sizeof kDSTable / sizeof kDSTable[0] == 128);

}  // namespace

void InitDSFunctions() {
  // Registration comes first because all the later steps address the built-ins by name.
  Code_Function_RegisterTable(kDSTable);
  // The map built-ins of keys and values copy what they keep, so text constants may be lent to them.
  for (const char* name : {"ds_map_add", "ds_map_replace", "ds_map_set", "ds_map_delete", "ds_map_exists",
                           "ds_map_find_value"})
    Code_Function_SetTakesLentConstants(name);
  // The lookups only read their key: a text variable's own value is lent to them rather than copied for
  // each call. Replace copies what it keeps. The adds are not among them: an add may take its value.
  for (const char* name : {"ds_map_exists", "ds_map_find_value", "ds_map_replace", "ds_map_find_next",
                           "ds_map_find_previous"})
    Code_Function_SetReadsAfterHandle(name);
  // A form returns false to decline a call, which then goes to the registered built-in. It must
  // therefore decline before it changes anything, or the work would be done twice.
  Code_Function_SetRealsForm("ds_list_size", F_DsListSize_Reals);
  Code_Function_SetRealsForm("ds_list_add", F_DsListAdd_Reals);
  Code_Function_SetRealsForm("ds_list_find_value", F_DsListFindValue_Reals);
  Code_Function_SetRealsForm("ds_map_exists", F_DsMapExists_Reals);
  Code_Function_SetRealsForm("ds_map_find_value", F_DsMapFindValue_Reals);
  Code_Function_SetRealsForm("ds_map_replace", F_DsMapReplace_Reals);
  // These three take keys that are often text, so their forms must also be offered calls whose
  // arguments are not all reals. The forms themselves are set just above.
  for (const char* name : {"ds_map_exists", "ds_map_find_value", "ds_map_replace"}) Code_Function_SetFormReadsAnyKind(name);
  Code_Function_SetRealsForm("ds_priority_empty", F_DsPriorityEmpty_Reals);
  Code_Function_SetRealsForm("ds_priority_add", F_DsPriorityAdd_Reals);
  DSFn_SetStackAndQueueForms();
  // The accessors keep the binding chosen before the family was registered.
  if (!gGridChecked) DS_SetGridChecks(false);
  else setGridForms();
}

// May be called before or after InitDSFunctions: the flag remembers the choice, and the
// registration, whose table names the checked accessors, applies it again. The flag is written
// first because the two pickers read it.
void DS_SetGridChecks(bool checked) {
  gGridChecked = checked;
  Code_Function_Rebind("ds_grid_set", gridSetFunction());
  Code_Function_Rebind("ds_grid_get", gridGetFunction());
  // The forms follow the checked rules, so they go on after the rebinds and only in checked mode.
  // The modes differ for a column past the edge: in a grid 10 wide and 5 high, column 12 of row 1
  // reads real 0 when checked, but unchecked it is linear position 12 + 1 * 10 = 22, the cell at
  // column 2 of row 2.
  if (checked) setGridForms();
}

// What the files of the "DS.." family share: the built-in implementations that its one table registers
// and the argument reader they all use. Every built-in checks, in order, its argument count ("Illegal
// argument count"), its handle ("Data structure with index does not exist.") and the kinds of its
// other numeric arguments ("Illegal argument type"); a failure is reported as a non-fatal run-time error
// and leaves the result as the caller preset it (real 0) unless a row says otherwise.
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

// Reads the arguments of one call. Handles and positions are numbers (a real, or a 32- or 64-bit
// integer); a handle of any other kind counts as a missing structure, a position as an illegal type.
// The first failure is reported and every later read of the call gives 0 and null.
class CDSArgs {
 public:
  // Reports "Illegal argument count" (prefixed with the built-in's name) when argc is below need.
  CDSArgs(const char* name, int32_t argc, SValue* args, int32_t need);
  bool ok() const { return m_ok; }

  // Argument i as a real: rounded halves to even, or truncated; "Illegal argument type" for a non-number.
  int32_t Round(int32_t i);
  int32_t Trunc(int32_t i);
  double Real(int32_t i);

  // The structure named by argument i (rounded, or truncated where the row says so); a missing one
  // reports the missing-structure message.
  CDS_Stack* Stack(int32_t i, bool truncate = false);
  CDS_Queue* Queue(int32_t i);
  CDS_List* List(int32_t i, bool truncate = false);
  CDS_Map* Map(int32_t i);
  CDS_Priority* Priority(int32_t i);
  CDS_Grid* Grid(int32_t i, bool truncate = false);

  // The handle that the last structure lookup read (the grid's number in console lines).
  int32_t LastHandle() const { return m_lastHandle; }

 private:
  bool handle(int32_t i, bool truncate, int32_t* out);
  template <typename T>
  T* lookup(int32_t i, bool truncate, T* (*at)(int32_t));

  const char* m_name;
  SValue* m_args;
  bool m_ok;
  int32_t m_lastHandle = -1;
};

// A number argument: true with its value for a real or an integer kind (marks ignored).
bool DSFn_Number(const SValue& v, double* out);
// The missing-structure report.
void DSFn_ReportMissing();
// The text of a string argument ("" for one without text) or null for any other kind.
const char* DSFn_Text(const SValue& v);
// Sets the result to a string that owns text.
inline void DSFn_SetText(SValue& result, char* text) { Value_SetStringOwned(&result, text); }
void DSFn_CopyOutSlowly(SValue& result, const SValue* slot);
// Copies out a stored value for a script (marks dropped); real 0 stays when slot is null. A plain real
// into a result holding no text is stored directly.
inline void DSFn_CopyOut(SValue& result, const SValue* slot) {
  if (!slot) return;
  if (Value_Kind(slot) == KIND_REAL && Value_Kind(&result) != KIND_STRING) {
    result.kind = slot->kind & ~(VALUE_FLAG_DS_MAP | VALUE_FLAG_DS_LIST);
    result.value.bits = slot->value.bits;
    return;
  }
  DSFn_CopyOutSlowly(result, slot);
}
// A real holding a whole 32-bit value: true with it (rounding and truncating give the same).
inline bool DSFn_Whole(double x, int32_t* out) {
#if defined(__SSE2__)
  // The truncation gives INT32_MIN for anything out of range or not a number, which then differs from the
  // real unless the real is INT32_MIN itself.
  int32_t whole = _mm_cvttsd_si32(_mm_set_sd(x));
#else
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  auto whole = static_cast<int32_t>(x);
#endif
  if (static_cast<double>(whole) != x) return false;
  *out = whole;
  return true;
}
// A plain real holding a whole 32-bit value: true with it.
// DSFn_Whole of a structure's index and two coordinates, the coordinates tested as a pair.
inline bool DSFn_WholeThree(double index, double x, double y, int32_t* i, int32_t* ix, int32_t* iy) {
#if defined(__SSE2__)
  __m128d pair = _mm_set_pd(y, x);
  __m128i whole = _mm_cvttpd_epi32(pair);
  if (_mm_movemask_pd(_mm_cmpneq_pd(_mm_cvtepi32_pd(whole), pair)) != 0 || !DSFn_Whole(index, i)) return false;
  *ix = _mm_cvtsi128_si32(whole);
  *iy = _mm_cvtsi128_si32(_mm_srli_si128(whole, 4));
  return true;
#else
  return DSFn_Whole(index, i) && DSFn_Whole(x, ix) && DSFn_Whole(y, iy);
#endif
}

inline bool DSFn_WholeReal(const SValue& v, int32_t* out) { return v.kind == KIND_REAL && DSFn_Whole(v.value.real, out); }

// The structure a call's first argument names when it is a whole real and the structure exists (what
// CDSArgs finds there without a report), else null: the general reader then runs and reports.
template <typename T>
inline T* DSFn_PlainHandle(int32_t argc, const SValue* args, int32_t need, T* (*at)(int32_t)) {
  int32_t handle;
  if (argc < need || !args || !DSFn_WholeReal(args[0], &handle)) return nullptr;
  return at(handle);
}

// General.
BUILTIN(F_DsSetPrecision);
BUILTIN(F_DsExists);

// Stacks.
BUILTIN(F_DsStackCreate);
BUILTIN(F_DsStackDestroy);
BUILTIN(F_DsStackClear);
BUILTIN(F_DsStackCopy);
BUILTIN(F_DsStackSize);
BUILTIN(F_DsStackEmpty);
BUILTIN(F_DsStackPush);
BUILTIN(F_DsStackPop);
BUILTIN(F_DsStackTop);
BUILTIN(F_DsStackWrite);
BUILTIN(F_DsStackRead);

// Queues.
BUILTIN(F_DsQueueCreate);
BUILTIN(F_DsQueueDestroy);
BUILTIN(F_DsQueueClear);
BUILTIN(F_DsQueueCopy);
BUILTIN(F_DsQueueSize);
BUILTIN(F_DsQueueEmpty);
BUILTIN(F_DsQueueEnqueue);
BUILTIN(F_DsQueueDequeue);
BUILTIN(F_DsQueueHead);
BUILTIN(F_DsQueueTail);
BUILTIN(F_DsQueueWrite);
BUILTIN(F_DsQueueRead);

// Lists.
BUILTIN(F_DsListCreate);
BUILTIN(F_DsListDestroy);
BUILTIN(F_DsListClear);
BUILTIN(F_DsListCopy);
BUILTIN(F_DsListSize);
BUILTIN(F_DsListEmpty);
BUILTIN(F_DsListAdd);
BUILTIN(F_DsListInsert);
BUILTIN(F_DsListSet);
BUILTIN(F_DsListSetPre);
BUILTIN(F_DsListSetPost);
BUILTIN(F_DsListReplace);
BUILTIN(F_DsListDelete);
BUILTIN(F_DsListFindIndex);
BUILTIN(F_DsListFindValue);
BUILTIN(F_DsListMarkAsList);
BUILTIN(F_DsListMarkAsMap);
BUILTIN(F_DsListSort);
BUILTIN(F_DsListShuffle);
BUILTIN(F_DsListWrite);
BUILTIN(F_DsListRead);

// Maps.
BUILTIN(F_DsMapCreate);
BUILTIN(F_DsMapDestroy);
BUILTIN(F_DsMapClear);
BUILTIN(F_DsMapCopy);
BUILTIN(F_DsMapSize);
BUILTIN(F_DsMapEmpty);
BUILTIN(F_DsMapAdd);
BUILTIN(F_DsMapSet);
BUILTIN(F_DsMapSetPre);
BUILTIN(F_DsMapSetPost);
BUILTIN(F_DsMapAddList);
BUILTIN(F_DsMapAddMap);
BUILTIN(F_DsMapReplace);
BUILTIN(F_DsMapReplaceList);
BUILTIN(F_DsMapReplaceMap);
BUILTIN(F_DsMapDelete);
BUILTIN(F_DsMapExists);
BUILTIN(F_DsMapFindValue);
BUILTIN(F_DsMapFindFirst);
BUILTIN(F_DsMapFindLast);
BUILTIN(F_DsMapFindNext);
BUILTIN(F_DsMapFindPrevious);
BUILTIN(F_DsMapWrite);
BUILTIN(F_DsMapRead);
BUILTIN(F_DsMapSecureSave);
BUILTIN(F_DsMapSecureLoad);

// Priority queues.
BUILTIN(F_DsPriorityCreate);
BUILTIN(F_DsPriorityDestroy);
BUILTIN(F_DsPriorityClear);
BUILTIN(F_DsPriorityCopy);
BUILTIN(F_DsPrioritySize);
BUILTIN(F_DsPriorityEmpty);
BUILTIN(F_DsPriorityAdd);
BUILTIN(F_DsPriorityChangePriority);
BUILTIN(F_DsPriorityFindPriority);
BUILTIN(F_DsPriorityDeleteValue);
BUILTIN(F_DsPriorityFindMin);
BUILTIN(F_DsPriorityFindMax);
BUILTIN(F_DsPriorityDeleteMin);
BUILTIN(F_DsPriorityDeleteMax);
BUILTIN(F_DsPriorityWrite);
BUILTIN(F_DsPriorityRead);

// Grids.
BUILTIN(F_DsGridCreate);
BUILTIN(F_DsGridDestroy);
BUILTIN(F_DsGridCopy);
BUILTIN(F_DsGridResize);
BUILTIN(F_DsGridWidth);
BUILTIN(F_DsGridHeight);
BUILTIN(F_DsGridClear);
BUILTIN(F_DsGridSet);
BUILTIN(F_DsGridSetPre);
BUILTIN(F_DsGridSetPost);
BUILTIN(F_DsGridAdd);
BUILTIN(F_DsGridMultiply);
BUILTIN(F_DsGridSetRegion);
BUILTIN(F_DsGridAddRegion);
BUILTIN(F_DsGridMultiplyRegion);
BUILTIN(F_DsGridSetDisk);
BUILTIN(F_DsGridAddDisk);
BUILTIN(F_DsGridMultiplyDisk);
BUILTIN(F_DsGridSetGridRegion);
BUILTIN(F_DsGridAddGridRegion);
BUILTIN(F_DsGridMultiplyGridRegion);
BUILTIN(F_DsGridGet);
BUILTIN(F_DsGridGetSum);
BUILTIN(F_DsGridGetMean);
BUILTIN(F_DsGridGetMax);
BUILTIN(F_DsGridGetMin);
BUILTIN(F_DsGridGetDiskSum);
BUILTIN(F_DsGridGetDiskMean);
BUILTIN(F_DsGridGetDiskMax);
BUILTIN(F_DsGridGetDiskMin);
BUILTIN(F_DsGridValueExists);
BUILTIN(F_DsGridValueX);
BUILTIN(F_DsGridValueY);
BUILTIN(F_DsGridValueDiskExists);
BUILTIN(F_DsGridValueDiskX);
BUILTIN(F_DsGridValueDiskY);
BUILTIN(F_DsGridShuffle);
BUILTIN(F_DsGridSort);
BUILTIN(F_DsGridWrite);
BUILTIN(F_DsGridRead);
// The release-mode accessors: no reports, and a handle or cell that does not exist reads real 0 and
// takes no store (they never touch memory outside the grid).
BUILTIN(F_DsGridSet_Unchecked);
BUILTIN(F_DsGridGet_Unchecked);
// The forms for real arguments (see Code_Function_SetRealsForm) of the built-ins that loops call most:
// a whole handle of a structure that exists, and for the reads a real stored where they read.
bool F_DsGridGet_AllReals(double* out, int32_t argc, const SValue* args);
bool F_DsListSize_Reals(double* out, int32_t argc, const SValue* args);
bool F_DsListAdd_Reals(double* out, int32_t argc, const SValue* args);
bool F_DsListFindValue_Reals(double* out, int32_t argc, const SValue* args);
// The forms of ds_map_exists and ds_map_find_value for a key of any kind (Code_Function_SetFormReadsAnyKind);
// find_value declines a value that is no real.
bool F_DsMapExists_Reals(double* out, int32_t argc, const SValue* args);
bool F_DsMapFindValue_Reals(double* out, int32_t argc, const SValue* args);
// ds_map_replace's form for a key and a value of any kind, which it copies into the map as the built-in does.
bool F_DsMapReplace_Reals(double* out, int32_t argc, const SValue* args);
bool F_DsPriorityEmpty_Reals(double* out, int32_t argc, const SValue* args);
bool F_DsPriorityAdd_Reals(double* out, int32_t argc, const SValue* args);
// Gives the stack and queue built-ins that loops call most their forms for real arguments.
void DSFn_SetStackAndQueueForms();

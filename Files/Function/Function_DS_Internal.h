// What the files of the "DS.." family share: the built-in implementations that its one table registers
// and the argument reader they all use. Every built-in checks, in order, its argument count ("Illegal
// argument count"), its handle ("Data structure with index does not exist.") and the kinds of its
// other numeric arguments ("Illegal argument type"); a failure is reported as a non-fatal run-time error
// and leaves the result as the caller preset it (real 0) unless a row says otherwise.
#pragma once
#include <cstdint>

#include "Files/Base/Value.h"
#include "Files/Code/Code_Function.h"

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

// Declares (and in the family's files defines) a built-in with the common signature.
#define DS_BUILTIN(name)                                                                              \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self,                        \
            [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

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
// Copies out a stored value for a script (marks dropped); real 0 stays when slot is null.
void DSFn_CopyOut(SValue& result, const SValue* slot);

// General.
DS_BUILTIN(F_DsSetPrecision);
DS_BUILTIN(F_DsExists);

// Stacks.
DS_BUILTIN(F_DsStackCreate);
DS_BUILTIN(F_DsStackDestroy);
DS_BUILTIN(F_DsStackClear);
DS_BUILTIN(F_DsStackCopy);
DS_BUILTIN(F_DsStackSize);
DS_BUILTIN(F_DsStackEmpty);
DS_BUILTIN(F_DsStackPush);
DS_BUILTIN(F_DsStackPop);
DS_BUILTIN(F_DsStackTop);
DS_BUILTIN(F_DsStackWrite);
DS_BUILTIN(F_DsStackRead);

// Queues.
DS_BUILTIN(F_DsQueueCreate);
DS_BUILTIN(F_DsQueueDestroy);
DS_BUILTIN(F_DsQueueClear);
DS_BUILTIN(F_DsQueueCopy);
DS_BUILTIN(F_DsQueueSize);
DS_BUILTIN(F_DsQueueEmpty);
DS_BUILTIN(F_DsQueueEnqueue);
DS_BUILTIN(F_DsQueueDequeue);
DS_BUILTIN(F_DsQueueHead);
DS_BUILTIN(F_DsQueueTail);
DS_BUILTIN(F_DsQueueWrite);
DS_BUILTIN(F_DsQueueRead);

// Lists.
DS_BUILTIN(F_DsListCreate);
DS_BUILTIN(F_DsListDestroy);
DS_BUILTIN(F_DsListClear);
DS_BUILTIN(F_DsListCopy);
DS_BUILTIN(F_DsListSize);
DS_BUILTIN(F_DsListEmpty);
DS_BUILTIN(F_DsListAdd);
DS_BUILTIN(F_DsListInsert);
DS_BUILTIN(F_DsListSet);
DS_BUILTIN(F_DsListSetPre);
DS_BUILTIN(F_DsListSetPost);
DS_BUILTIN(F_DsListReplace);
DS_BUILTIN(F_DsListDelete);
DS_BUILTIN(F_DsListFindIndex);
DS_BUILTIN(F_DsListFindValue);
DS_BUILTIN(F_DsListMarkAsList);
DS_BUILTIN(F_DsListMarkAsMap);
DS_BUILTIN(F_DsListSort);
DS_BUILTIN(F_DsListShuffle);
DS_BUILTIN(F_DsListWrite);
DS_BUILTIN(F_DsListRead);

// Maps.
DS_BUILTIN(F_DsMapCreate);
DS_BUILTIN(F_DsMapDestroy);
DS_BUILTIN(F_DsMapClear);
DS_BUILTIN(F_DsMapCopy);
DS_BUILTIN(F_DsMapSize);
DS_BUILTIN(F_DsMapEmpty);
DS_BUILTIN(F_DsMapAdd);
DS_BUILTIN(F_DsMapSet);
DS_BUILTIN(F_DsMapSetPre);
DS_BUILTIN(F_DsMapSetPost);
DS_BUILTIN(F_DsMapAddList);
DS_BUILTIN(F_DsMapAddMap);
DS_BUILTIN(F_DsMapReplace);
DS_BUILTIN(F_DsMapReplaceList);
DS_BUILTIN(F_DsMapReplaceMap);
DS_BUILTIN(F_DsMapDelete);
DS_BUILTIN(F_DsMapExists);
DS_BUILTIN(F_DsMapFindValue);
DS_BUILTIN(F_DsMapFindFirst);
DS_BUILTIN(F_DsMapFindLast);
DS_BUILTIN(F_DsMapFindNext);
DS_BUILTIN(F_DsMapFindPrevious);
DS_BUILTIN(F_DsMapWrite);
DS_BUILTIN(F_DsMapRead);
DS_BUILTIN(F_DsMapSecureSave);
DS_BUILTIN(F_DsMapSecureLoad);

// Priority queues.
DS_BUILTIN(F_DsPriorityCreate);
DS_BUILTIN(F_DsPriorityDestroy);
DS_BUILTIN(F_DsPriorityClear);
DS_BUILTIN(F_DsPriorityCopy);
DS_BUILTIN(F_DsPrioritySize);
DS_BUILTIN(F_DsPriorityEmpty);
DS_BUILTIN(F_DsPriorityAdd);
DS_BUILTIN(F_DsPriorityChangePriority);
DS_BUILTIN(F_DsPriorityFindPriority);
DS_BUILTIN(F_DsPriorityDeleteValue);
DS_BUILTIN(F_DsPriorityFindMin);
DS_BUILTIN(F_DsPriorityFindMax);
DS_BUILTIN(F_DsPriorityDeleteMin);
DS_BUILTIN(F_DsPriorityDeleteMax);
DS_BUILTIN(F_DsPriorityWrite);
DS_BUILTIN(F_DsPriorityRead);

// Grids.
DS_BUILTIN(F_DsGridCreate);
DS_BUILTIN(F_DsGridDestroy);
DS_BUILTIN(F_DsGridCopy);
DS_BUILTIN(F_DsGridResize);
DS_BUILTIN(F_DsGridWidth);
DS_BUILTIN(F_DsGridHeight);
DS_BUILTIN(F_DsGridClear);
DS_BUILTIN(F_DsGridSet);
DS_BUILTIN(F_DsGridSetPre);
DS_BUILTIN(F_DsGridSetPost);
DS_BUILTIN(F_DsGridAdd);
DS_BUILTIN(F_DsGridMultiply);
DS_BUILTIN(F_DsGridSetRegion);
DS_BUILTIN(F_DsGridAddRegion);
DS_BUILTIN(F_DsGridMultiplyRegion);
DS_BUILTIN(F_DsGridSetDisk);
DS_BUILTIN(F_DsGridAddDisk);
DS_BUILTIN(F_DsGridMultiplyDisk);
DS_BUILTIN(F_DsGridSetGridRegion);
DS_BUILTIN(F_DsGridAddGridRegion);
DS_BUILTIN(F_DsGridMultiplyGridRegion);
DS_BUILTIN(F_DsGridGet);
DS_BUILTIN(F_DsGridGetSum);
DS_BUILTIN(F_DsGridGetMean);
DS_BUILTIN(F_DsGridGetMax);
DS_BUILTIN(F_DsGridGetMin);
DS_BUILTIN(F_DsGridGetDiskSum);
DS_BUILTIN(F_DsGridGetDiskMean);
DS_BUILTIN(F_DsGridGetDiskMax);
DS_BUILTIN(F_DsGridGetDiskMin);
DS_BUILTIN(F_DsGridValueExists);
DS_BUILTIN(F_DsGridValueX);
DS_BUILTIN(F_DsGridValueY);
DS_BUILTIN(F_DsGridValueDiskExists);
DS_BUILTIN(F_DsGridValueDiskX);
DS_BUILTIN(F_DsGridValueDiskY);
DS_BUILTIN(F_DsGridShuffle);
DS_BUILTIN(F_DsGridSort);
DS_BUILTIN(F_DsGridWrite);
DS_BUILTIN(F_DsGridRead);
// The release-mode accessors: no reports, and a handle or cell that does not exist reads real 0 and
// takes no store (they never touch memory outside the grid).
DS_BUILTIN(F_DsGridSet_Unchecked);
DS_BUILTIN(F_DsGridGet_Unchecked);

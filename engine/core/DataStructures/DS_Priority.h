// CDS_Priority: the script priority queue, two parallel blocks of values and priorities in no order. A
// heap over the slots for each extreme (made when that extreme is first asked for) finds the extreme
// that the scan of the slots would find: the first slot of the lowest (highest) priority. An index of
// the whole real values (made by the first search by such a value) finds the first slot of a value.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

class CDS_Priority {
 public:
  CDS_Priority() = default;
  virtual ~CDS_Priority();
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const SValue* value, const SValue* priority);
  // The first entry whose value compares equal (DS_CompareValues) gets the new priority.
  void ChangePriority(const SValue* value, const SValue* priority);
  // The priority slot of the first entry whose value compares equal, or null.
  SValue* FindPriority(const SValue* value);
  // Removes the first entry whose value compares equal; the last entry takes its place.
  void DeleteValue(const SValue* value);
  // out (released or fresh) becomes real 0, then a copy (DS_CopyOut) of the value of the first entry with
  // the lowest (highest) priority, which is removed; the last entry takes its place.
  void DeleteMin(SValue* out);
  void DeleteMax(SValue* out);
  // The value slot of the first entry with the lowest (highest) priority, or null.
  SValue* FindMin();
  SValue* FindMax();
  // Slot index (below the count) takes a copy of value, as the debugger writes it; false outside.
  bool SetValue(int32_t index, const SValue* value);
  bool Empty() const { return count == 0; }
  int32_t Size() const { return count; }
  // Releases both blocks; counts and capacities become 0.
  void Clear();
  void Copy(const CDS_Priority* other);
  void WriteToString(char** out) const;
  bool ReadFromString(const char* text);

  int32_t count = 0;
  int32_t valueCapacity = 0;
  SValue* values = nullptr;
  int32_t priorityCapacity = 0;
  SValue* priorities = nullptr;

 private:
  struct Order;
  struct Values;
  int32_t findValue(const SValue* value);
  int32_t scanValue(const SValue* value) const;
  // The slot's value enters or leaves the value index (when there is one); leave before it changes.
  void valueEntered(int32_t slot);
  void valueLeft(int32_t slot);
  // Slot i's value leaves the value index and the last slot's value is to move into i (when i is not
  // the last); called before either changes, with the index made.
  void valuesRemoving(int32_t i, int32_t last);
  int32_t findExtreme(int32_t sign);
  int32_t scanExtreme(int32_t sign) const;
  // The slot's priority enters or leaves the index (when there is one); leave before it changes.
  void enter(int32_t slot);
  void leave(int32_t slot);
  // Slot from's entry moves to slot to (the last entry filling a deleted place) in the index.
  void moved(int32_t from, int32_t to);
  // Both slot blocks have room for the entry at count.
  void roomForOneMore();

  Order* m_order = nullptr;
  Values* m_values = nullptr;
  void deleteExtreme(SValue* out, int32_t sign);
};

// The records of `with`: beginning one, the next instance of one, ending one at once.
#pragma once
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Code_Interpreter_Access_Internal.h"

namespace vmloop {

// Begins a `with`: pushes its record below sp and gives the new top; *skip is set when there is
// nothing to visit; false after an error.
bool beginWith(VMExecContext* cx, int32_t target, VMSlot*& sp, bool* skip);
// The next instance of a `with` whose record holds more (leavesInPlace was false): true with self set, or
// false after self and other were put back (the caller then drops the record's two slots).
bool nextWith(VMExecContext* cx, VMSlot* sp);
// Ends a `with` at once; the caller drops its record's two slots.
void endWith(VMExecContext* cx, VMSlot* sp);

// Turns ahead of a visit at which the front of the instance's record (its list pointer among the first 32
// bytes) is fetched, and at which the front of its variable list is (its pointer read kRecordAhead -
// kListAhead turns after the record's fetch began). Measured at 100,000 instances: about 35 ns a visit,
// so the record is asked for some 300 ns ahead and the list some 150 ns ahead.
constexpr ptrdiff_t kRecordAhead = 8;
constexpr ptrdiff_t kListAhead = 4;

// Starts fetching what a visit a few turns on reads first: the record, and its list when the body reached
// the variables of the instance it has just left (a body that reads built-in variables only leaves the
// lists alone). Fetches only (inlined: a call that only fetches counts as having no effect, and the
// compiler drops it); the list pointer read is of a record of the visit's own block, and a null one is
// fetched harmlessly.
[[gnu::always_inline]] inline void fetchAhead(CInstance** block, CInstance** cursor, bool lists) {
  if (cursor - block <= kRecordAhead) return;
  __builtin_prefetch(cursor[-kRecordAhead]);
  if (!lists || !gVM.listField) return;
  const char* soon = reinterpret_cast<const char*>(cursor[-kListAhead]);
  __builtin_prefetch(*reinterpret_cast<const char* const*>(soon + gVM.listField));
}

// The next instance of a `with` whose record holds a block of them, as nextWith takes it, where the block
// holds more than kRecordAhead before it: true with self set. False, with nothing done, for nextWith.
[[gnu::always_inline]] inline bool nextInBlock(VMExecContext* cx, VMSlot* sp) {
  auto** block = static_cast<CInstance**>(sp[0].pair.first);
  if (!block) return false;
  auto** cursor = static_cast<CInstance**>(sp[0].pair.second) - 1;
  CInstance* next = cursor - block > kRecordAhead ? *cursor : nullptr;
  if (!next) return false;
  bool lists = gVM.listOwner == cx->self;
  fetchAhead(block, cursor, lists);
  sp[0].pair.second = cursor;
  // A body that reached its instance's variables reaches the next one's list as it is asked for now.
  if (lists) askForListOf(next);
  cx->self = next;
  return true;
}

// Begins `with (other)` over the target's slot at sp: the record of beginWith (self and other below, no
// list) with self and other swapped; gives the new top.
[[gnu::always_inline]] inline VMSlot* enterOther(VMExecContext* cx, VMSlot* sp) {
  CInstance* self = cx->self;
  --sp;
  sp[1].pair = {self, cx->other};
  sp[0].pair = {nullptr, nullptr};
  cx->self = cx->other;
  cx->other = self;
  return sp;
}

// Ends the visit of a record with nothing left to visit (every `with` of one instance) as nextWith does:
// self and other put back. False, with nothing done, while the record holds more.
[[gnu::always_inline]] inline bool leavesInPlace(VMExecContext* cx, const VMSlot* sp) {
  if (sp[0].pair.first || sp[0].pair.second) return false;
  cx->self = static_cast<CInstance*>(sp[1].pair.first);
  cx->other = static_cast<CInstance*>(sp[1].pair.second);
  return true;
}

}  // namespace vmloop

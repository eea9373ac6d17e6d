// The records of `with`: beginning one, the next instance of one, ending one at once.
#pragma once
#include "engine/code/Code_Interpreter_Internal.h"

namespace vmloop {

// Begins a `with`: pushes its record below sp and gives the new top; *skip is set when there is
// nothing to visit; false after an error.
bool beginWith(VMExecContext* cx, int32_t target, VMSlot*& sp, bool* skip);
// The next instance of a `with` whose record holds more (leavesInPlace was false): true with self set, or
// false after self and other were put back (the caller then drops the record's two slots).
bool nextWith(VMExecContext* cx, VMSlot* sp);
// Ends a `with` at once; the caller drops its record's two slots.
void endWith(VMExecContext* cx, VMSlot* sp);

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

// The records of `with`: beginning one, the next instance of one, ending one at once.
#pragma once
#include "engine/code/Code_Interpreter_Internal.h"

namespace vmloop {

// Begins a `with`: pushes its record below sp and gives the new top; *skip is set when there is
// nothing to visit; false after an error.
bool beginWith(VMExecContext* cx, int32_t target, VMSlot*& sp, bool* skip);
// The next instance of a `with`: true with self set, or false after self and other were put back
// (the caller then drops the record's two slots).
bool nextWith(VMExecContext* cx, VMSlot* sp);
// Ends a `with` at once; the caller drops its record's two slots.
void endWith(VMExecContext* cx, VMSlot* sp);

}  // namespace vmloop

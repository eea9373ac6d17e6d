// The entry points through which the game's compiled code reaches the runtime: calling a built-in by
// its table index, the `with` statement, the fatal run-time error and the string makers. The runtime
// uses the fatal error and the string makers as well. The built-in being called (`CurrentBuiltIn`) is
// named in the argument helpers' messages. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

class CInstance;
struct SValue;
struct SBuiltInFunction;

// The state of one `with` statement, a local of the calling function for the length of the statement.
// The collected list holds n entries for n instances: entry 0 is a null end marker, entries 1..n-1 the
// first n-1 instances in order of collection (the n-th became self at once). `cursor` starts at entry n
// and moves down, so instances are handed out in the reverse of the order of collection.
struct SWithIterator {
  CInstance* self;     // self when the statement began
  CInstance* other;    // other when the statement began
  CInstance** list;    // tracked memory; null when nothing was collected
  CInstance** cursor;  // one past the next entry to hand out
};
static_assert(offsetof(SWithIterator, self) == 0 && offsetof(SWithIterator, other) == 8 &&
                  offsetof(SWithIterator, list) == 16 && offsetof(SWithIterator, cursor) == 24 &&
                  sizeof(SWithIterator) == 32,
              "SWithIterator layout seen by compiled code");

// Calls the built-in at index of the built-in function table on copies of the argc values behind args
// (the caller's values are never changed) and returns result, which the built-in writes without it
// being cleared or freed first. Neither argc nor the argument kinds are checked against the entry: each
// built-in checks its own. An index that names no entry is reported as a fatal error and result is left
// as it was; a negative argc or null args calls with no arguments.
SValue* VM_CallBuiltin(int32_t index, CInstance* self, CInstance* other, SValue* result, int32_t argc,
                       const SValue* const* args);

// Begins a `with` over a target (a scope code, an object index 0..99999 or an instance id 100000 and up):
// stores self and other in the iterator, makes self the first instance to visit and other the old self.
// Returns the instances to visit (1 or more), 0 when there is none, -1 for noone, global and local; for
// 0 and -1 self and other are unchanged. Order: all visits the room's active list from its tail; an
// object first its pending object changes last to first, then its list of all instances from the tail.
int32_t VM_WithBegin(SWithIterator* iterator, CInstance** self, CInstance** other, int32_t target);
// Makes self the next instance and gives true; false (self unchanged) when none is left. Never called
// again after it gave false, nor after VM_WithEnd.
bool VM_WithNext(SWithIterator* iterator, CInstance** self);
// Frees the collected list and puts self and other back; always called, whatever VM_WithBegin gave.
void VM_WithEnd(SWithIterator* iterator, CInstance** self, CInstance** other);

// Reports a fatal run-time error (formatted into 1024 bytes, a longer text cut) through the fatal
// run-time report and ends the process at once with exit code 1. While the debugger evaluates a watch
// expression it only sets the error flag and returns; with a hook installed, the message goes to the
// hook and the call returns. Callers that return go on with their default result.
void VM_FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The part of VM_FatalError after the formatting: the debugger's flag, the hook or the report and the
// end of the process. Start-up installs it as the value core's fatal report.
void VM_ReportFatalError(const char* message);

// Receives the formatted text of each fatal error instead of the report (tests and the debugger).
using VMFatalErrorHook = void (*)(const char* message);
// Installs a hook (null removes it); returns the previous one.
VMFatalErrorHook VM_SetFatalErrorHook(VMFatalErrorHook hook);

// A new tracked copy of s (cleared block), or null for null.
char* VM_DupString(const char* s);
// A new tracked string holding a followed by b (either may be null; both null give null). Neither
// input is freed.
char* VM_ConcatStrings(const char* a, const char* b);

// `CurrentBuiltIn`: the built-in table entry being called; null when none is recorded or the recorded
// index no longer names an entry.
SBuiltInFunction* VM_CurrentBuiltIn();
// Records the table entry at index as `CurrentBuiltIn` (the interpreters do this before each call).
void VM_SetCurrentBuiltIn(int32_t index);
// Where the recorded index is kept (it never moves): the interpreter's loop stores it without a call.
int32_t* VM_CurrentBuiltInWord();
// The name of the built-in being called ("" when none); printed by the argument getters.
const char* VM_CurrentBuiltInName();
// Records a name for the argument getters' messages without a table entry (clears `CurrentBuiltIn`).
void VM_SetCurrentBuiltInName(const char* name);

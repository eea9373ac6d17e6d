// Entry points of the compiled game code that the runtime uses too: the fatal run-time error and the
// string makers, plus the name of the built-in being called (named in argument-type messages).
#pragma once

// Reports a fatal run-time error (formatted into 1024 bytes) through the fatal run-time report and ends
// the process at once with exit code 1. While the debugger evaluates a watch expression it only sets
// the error flag and returns; with a hook installed, the message goes to the hook and the call returns.
// Callers that return go on with their default result.
void VM_FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives the formatted text of each fatal error instead of the report (tests and the debugger).
using VMFatalErrorHook = void (*)(const char* message);
// Installs a hook (null removes it); returns the previous one.
VMFatalErrorHook VM_SetFatalErrorHook(VMFatalErrorHook hook);

// A new tracked copy of s (cleared block), or null for null.
char* VM_DupString(const char* s);
// A new tracked string holding a followed by b (either may be null; both null give null).
char* VM_ConcatStrings(const char* a, const char* b);

// The name of the built-in being called ("" when none); printed by the argument getters.
const char* VM_CurrentBuiltInName();
// Records the name of the built-in being called (until the built-in table records its entry itself).
void VM_SetCurrentBuiltInName(const char* name);

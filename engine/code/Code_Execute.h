// Running a code object for a self and an other instance on its back end: the bound native function,
// the bytecode interpreter, or (with -oldexec) the tree executor; plus the two reporting wrappers.
#pragma once

class CCode;
class CInstance;
struct SValue;

// Runs code; clears the error flag first. A constant is copied into result (released first); a native
// function and bytecode leave result to the code; code compiled from text runs on the tree executor
// under -oldexec, or when its compile left the tree as its back end (no bytecode generator); any other
// code runs nothing and succeeds. False only when the tree executor (or its checks) recorded an
// error; a null code runs nothing.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, SValue* result);
// Code_Execute; on failure the last error text is shown through Error_ShowRuntime (not fatal) and the
// error flag is cleared.
bool Code_ExecuteReportError(CInstance* self, CInstance* other, CCode* code, SValue* result);
// Code_ExecuteReportError for a caller that drops the result (an event's code): code on the interpreter
// runs without making one.
bool Code_ExecuteReportErrorNoResult(CInstance* self, CInstance* other, CCode* code);
// Code_Execute; on failure result becomes the string "ERROR".
bool Code_ExecuteErrorString(CInstance* self, CInstance* other, CCode* code, SValue* result);

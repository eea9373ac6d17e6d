// The tree executor: runs code compiled from text by walking its parse tree (with -oldexec).
#pragma once

class CCode;
class CInstance;
struct SValue;

// Runs a compiled kind-1 code as a program, or evaluates a kind-2 code into result. False after an
// error recorded through Error_Compile.
bool Code_TreeExecute(CCode* code, CInstance* self, CInstance* other, SValue* result);

// The tree executor: runs code compiled from text by walking its parse tree, without bytecode.
// Statements, expressions, variable access by scope, calls of built-ins and scripts, and `with` over
// instances; every error is recorded through Error_Compile at the node's source position.
#pragma once

class CCode;
class CInstance;
struct SValue;

// Runs a compiled kind-1 code as a program, or evaluates a kind-2 code into result. The code's locals
// live for this one run. False after an error recorded through Error_Compile (or by a script called
// from the code).
//
// A variable without an index addresses the whole value (index -1), so arrays are shared on copy and
// copied on write. Indexing a value that is not an array fails the read like an index out of bounds.
// At most 1000 script calls made from trees may be open at once; a deeper call fails with "Script
// calls nested too deeply.".
bool Code_TreeExecute(CCode* code, CInstance* self, CInstance* other, SValue* result);

// The error state of compiles and runs: the last error text and the error flag. Error_Compile keeps the
// first error of a compile or a run, located by line and column in the code's source; callers build
// their reports from the last error text.
#pragma once

class CCode;

// Records an error at a byte position of the code's source as the last error text (see
// Error_FormatCompile) and sets the error flag; ignored while the flag is set. A null code records
// the message alone.
void Error_Compile(CCode* code, int position, const char* message);
// The compile-error text of a message at a byte position of a code, as a new tracked block:
// "Error in code at line %d:\n   %s\n\nat position %d: %s" for a program (line, that line's text,
// column + 1, message), "Error in expression: %s\n position %d: %s" otherwise (the whole source).
char* Error_FormatCompile(const CCode* code, int position, const char* message);
// The last error text (null when none).
const char* Error_LastText();
// Replaces the last error text with a copy (null clears it); the flag is left alone.
void Error_SetLastText(const char* text);
// The error flag: set by Error_Compile and the interpreter's error paths, cleared by each compile
// phase, by each run and by the reporting wrappers.
bool Error_Flag();
void Error_SetFlag();
void Error_ClearFlag();
// Where the flag is kept: the interpreter's entry clears it on every run without a call.
bool* Error_FlagWord();
// Frees every retained error state: the last error text and the flag, the last shown error (error_last),
// error occurred and fatal shown (shut-down, and after each test).
void Error_FreeState();

// Small text helpers shared by every module.
#pragma once
#include <cstddef>
#include <cstdint>

// Shows a top-most message box with the window caption as title; returns its result.
int MessageBoxUTF8(const char* text);
// Concatenates up to ten texts into the tracked buffer (resized, never shrunk); null texts and empty texts
// are skipped; returns null and leaves the buffer alone when nothing remains.
char* ConcatStrings(char* buffer, const char* t0, const char* t1 = nullptr, const char* t2 = nullptr,
                    const char* t3 = nullptr, const char* t4 = nullptr, const char* t5 = nullptr,
                    const char* t6 = nullptr, const char* t7 = nullptr, const char* t8 = nullptr,
                    const char* t9 = nullptr);
// Byte-wise widening and narrowing (no character-set conversion); new tracked blocks.
uint16_t* String_ToWide(const char* text);
char* String_FromWide(const uint16_t* text);
// Rewrites '#' as a carriage return in place ("\#" keeps a '#'); returns the characters written.
int String_HashToNewline(char* text);
// Copies text into *holder (a tracked block, reused when big enough) and trims codes <= 32 at both ends.
void VCL_AssignTrim(char** holder, const char* text);
// A new tracked copy of the text; null for null.
char* String_Duplicate(const char* text);
// A new tracked copy of length bytes from begin, terminated.
char* String_DuplicateRange(const char* begin, size_t length);
// A new tracked text holding a followed by b (either may be null; both null give null).
char* String_Concat(const char* a, const char* b);

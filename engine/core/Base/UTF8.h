// Walking UTF-8 text by code point. Code points are 16-bit; nothing is validated.
// Every walker stops at the terminating zero byte: a sequence cut short by the terminator is decoded from
// the bytes that are there, and the cursor never moves past the terminator, whatever the bytes.
#pragma once
#include <cstdint>

// Decodes the code point at *cursor (1-, 2- or 3-byte form; a 4-byte lead is read as a 3-byte one) and
// advances the cursor past the bytes used.
uint16_t UTF8_GetChar(const char** cursor);
inline uint16_t UTF8_GetChar(char** cursor) {
  return UTF8_GetChar(const_cast<const char**>(cursor));
}
// Writes the low 16 bits of the code point as 1, 2 or 3 bytes at *cursor and advances the cursor; no
// terminator is written.
void UTF8_PutChar(char** cursor, uint32_t codePoint);
// Number of code points in the text (0 for null).
int32_t UTF8_Length(const char* text);
// Moves *cursor past at most count characters, stopping at the terminator, and gives the number passed
// (0 for a null text).
// It looks at no more than three bytes for each character to pass (4 KiB at most at a time), never past the
// terminator: the work follows count, not the text's length.
int64_t UTF8_Advance(const char** cursor, int64_t count);
// Compares at most n code points; the difference of the first pair that differs (the terminator counts as
// 0), or 0 when n code points were equal or n is 0. Null texts count as empty.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);

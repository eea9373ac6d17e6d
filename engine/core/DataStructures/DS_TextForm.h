// The pieces of the data-structure text forms: one value in the binary form (stack, queue, list,
// priority queue and grid texts are that binary form as upper-case hexadecimal) and the hexadecimal
// reals and strings of the map text form.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

class CStream;

// The kind ids that open each binary form.
inline constexpr int32_t DS_TEXT_STACK = 101;
inline constexpr int32_t DS_TEXT_QUEUE = 201;
inline constexpr int32_t DS_TEXT_LIST = 301;
inline constexpr int32_t DS_TEXT_PRIORITY = 501;
inline constexpr int32_t DS_TEXT_GRID = 601;

// Arrays nest at most this deep in a text form; deeper ones (and an array that holds itself) are
// written as an empty array, and texts that nest deeper are refused.
inline constexpr int32_t DS_TEXT_MAX_DEPTH = 256;

// Writes one value: its kind word; then a real, a string, or an array (row count, then each row's
// length and elements); other kinds write only the kind word.
void DS_WriteValue(CStream* stream, const SValue* value);
// Reads one value at the stream's position into value (overwritten, not released). Ownership marks and
// other flags are dropped from the kind word. False, with value and position untouched, when the value
// is cut short by the end of the stream, has a negative count or length, or nests too deep.
bool DS_ReadValue(SValue* value, CStream* stream);

// The 8 bytes of a double from the most significant down, two upper-case digits each, stopping when the
// remaining bytes are all zero; no terminator. Gives the cursor after the digits (at most 16).
char* DS_WriteHexReal(char* cursor, double value);
// Reads upper-case digit pairs into a double from its most significant byte down (bytes not given are
// zero); stops at the first character that is not such a pair, where the cursor is left.
double DS_ReadHexReal(const char** cursor);
// The same into a new tracked text (NUL-terminated) of the pairs' bytes.
char* DS_ReadHexString(const char** cursor);

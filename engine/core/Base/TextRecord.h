// What is known of a value's text, kept in the spare header word of its tracked block. Every fresh or
// grown block starts with the word 0, so a block freed and handed out again never carries a stale
// record; whoever writes a value's text in place (the appends, a copy into the old block) sets it anew.
// The word: 0, nothing known; bits 31-30 00, the byte length + 1 (below 2^30); 01, the byte length + 1
// (at most 16) of a short text whose block holds at least 16 bytes, which an in-place copy of another short
// text fills without asking the block's size again; 10, the byte length + 1 (below 2^30) of a text whose
// characters are each one byte; 11, a stamp that a reader's cursor over the text keeps (the reader knows the
// rest). Stamps with bit 29 set are the variable name table's (a name it resolved from the text), those
// below the string built-ins' cursors': neither holder meets the other's.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t TEXT_RECORD_ONE_BYTE = 0x80000000u;
inline constexpr uint32_t TEXT_RECORD_ROOMY = 0x40000000u;
inline constexpr uint32_t TEXT_RECORD_ROOMY_BYTES = 16;  // the bytes a block of a roomy record holds at least
inline constexpr uint32_t TEXT_RECORD_STAMP = 0xC0000000u;
inline constexpr uint32_t TEXT_RECORD_FORM = 0xC0000000u;
inline constexpr uint32_t TEXT_RECORD_NAME_STAMP = 0xE0000000u;
inline constexpr uint32_t TEXT_RECORD_STAMP_LIMIT = 0x1FFFFFFFu;  // the largest stamp of either holder
inline constexpr size_t TEXT_RECORD_MAX_ONE_BYTE = 0x3FFFFFFEu;
inline constexpr size_t TEXT_RECORD_NONE = SIZE_MAX;

// The record word, read and written at any byte alignment: a block start that follows dropped bytes
// (MemoryManager::DropFront) may lie at any address.
using TextRecordWord = uint32_t __attribute__((aligned(1)));

// The record word of a tracked block start (never of any other address).
inline TextRecordWord* TextRecord_Word(const char* block) {
  return reinterpret_cast<TextRecordWord*>(const_cast<char*>(block)) - 1;
}

// The record of a byte length, with the one-byte mark when every character is one byte (0 when too long).
inline uint32_t TextRecord_Length(size_t bytes, bool oneByte) {
  if (oneByte && bytes <= TEXT_RECORD_MAX_ONE_BYTE) return TEXT_RECORD_ONE_BYTE | static_cast<uint32_t>(bytes + 1);
  return bytes < 0x3FFFFFFFu ? static_cast<uint32_t>(bytes + 1) : 0;
}

// The byte length a tracked block of capacity bytes records, checked against the capacity and the
// terminator, and whether its characters are each one byte; TEXT_RECORD_NONE when it records none.
inline size_t TextRecord_Bytes(const char* block, size_t capacity, bool* oneByte) {
  uint32_t word = *TextRecord_Word(block);
  if ((word & TEXT_RECORD_FORM) == TEXT_RECORD_STAMP) return TEXT_RECORD_NONE;
  bool one = (word & TEXT_RECORD_FORM) == TEXT_RECORD_ONE_BYTE;
  uint32_t n = word & ~TEXT_RECORD_FORM;
  if (n == 0 || n - 1 >= capacity || block[n - 1] != '\0') return TEXT_RECORD_NONE;
  *oneByte = one;
  return n - 1;
}

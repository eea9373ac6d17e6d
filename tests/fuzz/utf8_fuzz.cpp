// Feeds arbitrary bytes to the UTF-8 walkers: they must stop at the terminator whatever the bytes, the
// walk of many characters at once must land where single reads land, and every code point they give must
// survive a write and a second read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/Base/UTF8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy with its terminator, so any read past it is caught.
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = 0;
  size_t length = std::strlen(text.get());

  const char* cursor = text.get();
  int32_t count = 0;
  std::unique_ptr<char[]> rewritten(new char[length * 3 + 1]);
  char* out = rewritten.get();
  while (*cursor) {
    const char* before = cursor;
    uint16_t c = UTF8_GetChar(&cursor);
    if (cursor <= before || cursor > text.get() + length) __builtin_trap();
    UTF8_PutChar(&out, c);
    ++count;
  }
  *out = 0;
  if (UTF8_Length(text.get()) != count) __builtin_trap();

  // The rewritten text holds the same code points; a zero code point ends it early.
  const char* again = rewritten.get();
  cursor = text.get();
  while (*again) {
    uint16_t expected = UTF8_GetChar(&cursor);
    if (UTF8_GetChar(&again) != expected) __builtin_trap();
  }

  // Passing k characters at once lands where k single reads land, for every k up to the count and past it.
  const char* single = text.get();
  for (int32_t k = 0; k <= count + 1; ++k) {
    const char* at = text.get();
    if (UTF8_Advance(&at, k) != (k < count ? k : count) || at != single) __builtin_trap();
    if (*single) UTF8_GetChar(&single);
  }

  // Compare the two halves of the input, and the text with itself.
  size_t half = length / 2;
  std::unique_ptr<char[]> first(new char[half + 1]);
  std::memcpy(first.get(), text.get(), half);
  first[half] = 0;
  UTF8_CompareN(first.get(), text.get() + half, count);
  if (UTF8_CompareN(text.get(), text.get(), count + 1) != 0) __builtin_trap();
  return 0;
}

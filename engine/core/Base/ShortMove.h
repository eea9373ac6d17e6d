// A move of a few bytes (a short text with its terminator, a character) without a call to memmove.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace shortmove {

// need bytes (at least the word's size) of from written to to as two words that overlap in the middle,
// both read before either is written.
template <typename Word>
[[gnu::always_inline]] inline void twoWords(char* to, const char* from, size_t need) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + need - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + need - sizeof(Word), &tail, sizeof(Word));
}

}  // namespace shortmove

// memmove of n bytes, at most 16, where to and from may overlap: everything is read before anything is
// written.
[[gnu::always_inline]] inline void ShortMove_Bytes(char* to, const char* from, size_t n) {
  if (n >= 8) shortmove::twoWords<uint64_t>(to, from, n);
  else if (n >= 4) shortmove::twoWords<uint32_t>(to, from, n);
  else if (n >= 2) shortmove::twoWords<uint16_t>(to, from, n);
  else if (n == 1) to[0] = from[0];
}

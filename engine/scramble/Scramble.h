// The two scrambles of texts kept in a data file. The loader restores them and the data file writer
// (tools/DataFile) applies them; both call these functions, so the two sides cannot drift apart. Both
// are part of the data format: changing a seed or a rule makes every data file written before unreadable.
//
// Script text of the older stream form: a seeded byte permutation. The table is a shuffle of 0..255
// driven by a 32-bit linear congruential generator, state = state * 1664525 + 1013904223 (mod 2^32),
// starting at the seed; for i from 255 down to 1 the state steps once and entry i is swapped with entry
// (state >> 16) % (i + 1). A plain byte p is stored as table[p]; the decode table is the inverse.
//
// Skeleton texts: a byte-wise running key over one text. The key starts at kSkeletonTextSeed; each byte
// is stored as plain XOR (key >> 24), then key = (key XOR plain) * 16777619 (mod 2^32), so every byte's
// key depends on all the plain bytes before it. Each text starts again from the seed.
#pragma once
#include <cstddef>
#include <cstdint>

// The seed of the script streams' permutation, built into the program.
constexpr int32_t kScriptStreamSeed = 0x1F3D5B79;
// The first key of every stored skeleton text.
constexpr uint32_t kSkeletonTextSeed = 0x6D2B79F5u;

// The permutation that plain bytes are stored through, for a seed.
void Stream_MakeEncodeTable(int32_t seed, uint8_t table[256]);
// Its inverse: table[stored byte] is the plain byte.
void Stream_MakeDecodeTable(int32_t seed, uint8_t table[256]);
// Replaces each of the n bytes by its entry in the table.
void Stream_MapBytes(uint8_t* bytes, size_t n, const uint8_t table[256]);

// Scrambles a skeleton text in place, as the writer stores it.
void SkeletonText_Scramble(uint8_t* text, size_t n);
// Restores a stored skeleton text in place.
void SkeletonText_Restore(uint8_t* text, size_t n);

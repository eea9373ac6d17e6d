#include "engine/core/Base/Random.h"

namespace {

struct RandomState {
  uint32_t state[16];
  uint32_t index;
  uint32_t seed;
};

RandomState gRandom = [] {
  RandomState r{};
  return r;
}();

struct SeedAtLoad {
  SeedAtLoad() { Random_SetSeed(0); }
} gSeedAtLoad;

}  // namespace

uint32_t Random_SetSeed(uint32_t s) {
  gRandom.seed = s;
  uint32_t x = s;
  for (uint32_t& word : gRandom.state) {
    x = ((x * 214013u + 2531011u) >> 16) & 0x7FFFu;
    word = x;
  }
  gRandom.index = 0;
  return s;
}

uint32_t Random_GetSeed() { return gRandom.seed; }

uint32_t Random_Next() {
  uint32_t* st = gRandom.state;
  uint32_t i = gRandom.index;
  uint32_t a = st[i];
  uint32_t c = st[(i + 13) & 15];
  uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = st[(i + 9) & 15];
  c ^= (c >> 11);
  a = st[i] = b ^ c;
  uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  i = (i + 15) & 15;
  a = st[i];
  // The new word is returned as computed: read back after the index's store, it waited for the store.
  uint32_t out = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  st[i] = out;
  gRandom.index = i;
  return out;
}

// 2^-32 is exact: the product is the quotient, bit for bit, without the division's wait.
double Random_Real(double x) { return static_cast<double>(Random_Next()) * (1.0 / 4294967296.0) * x; }

int32_t Random_Int(int32_t n) {
  uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  if (m == 0) return 0;
  return static_cast<int32_t>(Random_Next() % m);
}

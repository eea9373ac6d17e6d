// Buffer write and read throughput (bytes per second) of u8, s32, f64 and strings, through the typed
// Write and Read that every serialiser uses, over a 1 MiB buffer.
#include <benchmark/benchmark.h>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kBufferBytes = 1 << 20;
constexpr char kText[] = "fifteen chars..";  // 16 bytes with its zero byte

// Writes values of one type through the scratch value until the buffer is full.
void writeNumbers(benchmark::State& state, int32_t type) {
  int32_t size = Buffer_DataTypeSize(type);
  int32_t count = kBufferBytes / size;
  Buffer_Standard b(kBufferBytes, BUFFER_FIXED, 1);
  for (auto _ : state) {
    b.Seek(0, 0);
    for (int32_t i = 0; i < count; ++i) {
      b.scratch.value.real = i & 0x7F;
      b.Write(type, &b.scratch);
    }
    benchmark::DoNotOptimize(b.data);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(count) * size);
}

// Reads every value of one type back through the scratch value.
void readNumbers(benchmark::State& state, int32_t type) {
  int32_t size = Buffer_DataTypeSize(type);
  int32_t count = kBufferBytes / size;
  Buffer_Standard b(kBufferBytes, BUFFER_FIXED, 1);
  double sum = 0;
  for (auto _ : state) {
    b.Seek(0, 0);
    for (int32_t i = 0; i < count; ++i) {
      b.Read(type, &b.scratch);
      sum += b.scratch.value.real;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(count) * size);
}

void BM_WriteU8(benchmark::State& state) { writeNumbers(state, BUFFER_U8); }
void BM_WriteS32(benchmark::State& state) { writeNumbers(state, BUFFER_S32); }
void BM_WriteF64(benchmark::State& state) { writeNumbers(state, BUFFER_F64); }
void BM_ReadU8(benchmark::State& state) { readNumbers(state, BUFFER_U8); }
void BM_ReadS32(benchmark::State& state) { readNumbers(state, BUFFER_S32); }
void BM_ReadF64(benchmark::State& state) { readNumbers(state, BUFFER_F64); }

void BM_WriteString(benchmark::State& state) {
  int32_t count = kBufferBytes / int32_t(sizeof kText);
  Buffer_Standard b(kBufferBytes, BUFFER_FIXED, 1);
  for (auto _ : state) {
    b.Seek(0, 0);
    for (int32_t i = 0; i < count; ++i) b.WriteString(kText);
    benchmark::DoNotOptimize(b.data);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(count) * int64_t(sizeof kText));
}

// Each read hands out a new text, as Value_Deserialise receives it; the benchmark releases it.
void BM_ReadString(benchmark::State& state) {
  int32_t count = kBufferBytes / int32_t(sizeof kText);
  Buffer_Standard b(kBufferBytes, BUFFER_FIXED, 1);
  for (int32_t i = 0; i < count; ++i) b.WriteString(kText);
  for (auto _ : state) {
    b.Seek(0, 0);
    for (int32_t i = 0; i < count; ++i) {
      char* text = b.ReadString();
      benchmark::DoNotOptimize(text);
      MEM_FREE(text);
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t(count) * int64_t(sizeof kText));
}

// A grow buffer that starts empty and doubles while f64 values are written.
void BM_WriteF64Growing(benchmark::State& state) {
  int32_t count = kBufferBytes / 8;
  for (auto _ : state) {
    Buffer_Standard b;
    for (int32_t i = 0; i < count; ++i) {
      b.scratch.value.real = i;
      b.Write(BUFFER_F64, &b.scratch);
    }
    benchmark::DoNotOptimize(b.data);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(count) * 8);
}

BENCHMARK(BM_WriteU8);
BENCHMARK(BM_ReadU8);
BENCHMARK(BM_WriteS32);
BENCHMARK(BM_ReadS32);
BENCHMARK(BM_WriteF64);
BENCHMARK(BM_ReadF64);
BENCHMARK(BM_WriteString);
BENCHMARK(BM_ReadString);
BENCHMARK(BM_WriteF64Growing);

}  // namespace

BENCHMARK_MAIN();

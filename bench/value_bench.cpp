// Value copy and string concatenation: the compiled game code's most frequent value operations.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/code/ValueTreeOps.h"
#include "engine/core/Base/Value.h"
#include "engine/core/Base/ValueOps.h"

namespace {

SValue makeString(size_t length) {
  SValue v = {};
  Value_SetString(&v, std::string(length, 'x').c_str());
  return v;
}

// Copy then release, as an assignment to a released destination does.
void copyAndFree(benchmark::State& state, SValue src) {
  SValue dst = {};
  for (auto _ : state) {
    Value_Copy(&dst, &src);
    benchmark::DoNotOptimize(dst);
    Value_Free(&dst);
  }
  state.SetItemsProcessed(state.iterations());
  Value_Free(&src);
}

void BM_CopyReal(benchmark::State& state) {
  SValue v = {};
  Value_SetReal(&v, 3.25);
  copyAndFree(state, v);
}
BENCHMARK(BM_CopyReal);

void BM_CopyString(benchmark::State& state) {
  copyAndFree(state, makeString(static_cast<size_t>(state.range(0))));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyString)->Arg(8)->Arg(64)->Arg(1024);

// Copy over a destination that already holds a large enough block: no allocation.
void BM_CopyStringReusingBlock(benchmark::State& state) {
  SValue src = makeString(static_cast<size_t>(state.range(0)));
  SValue dst = makeString(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Value_Copy(&dst, &src);
    benchmark::DoNotOptimize(dst);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
  Value_Free(&src);
  Value_Free(&dst);
}
BENCHMARK(BM_CopyStringReusingBlock)->Arg(8)->Arg(64)->Arg(1024);

void BM_CopyArrayShared(benchmark::State& state) {
  SValue a = {};
  SValue one = {};
  Value_SetReal(&one, 1);
  for (int i = 0; i < 100; ++i) Value_WriteElement(&a, &one, i);
  copyAndFree(state, a);
}
BENCHMARK(BM_CopyArrayShared);

// The store of a real into an element through the compiled code's slot.
void BM_ElementForWriteReal(benchmark::State& state) {
  SValue a = {};
  Value_SetUndefined(&a);
  int32_t i = 0;
  for (auto _ : state) {
    SValue* slot = Value_ElementForWrite(&a, i);
    slot->value.real = i;
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
  Value_Free(&a);
}
BENCHMARK(BM_ElementForWriteReal);

void BM_ValueAddStrings(benchmark::State& state) {
  SValue a = makeString(static_cast<size_t>(state.range(0)));
  SValue b = makeString(static_cast<size_t>(state.range(0)));
  SValue dst = {};
  for (auto _ : state) {
    Value_Add(&dst, &a, &b);
    benchmark::DoNotOptimize(dst);
    Value_Free(&dst);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 2 * state.range(0));
  Value_Free(&a);
  Value_Free(&b);
}
BENCHMARK(BM_ValueAddStrings)->Arg(8)->Arg(64)->Arg(1024);

// A text grown piece by piece, as a chain of + in compiled code builds it.
void BM_StringBuilderAppend(benchmark::State& state) {
  const std::string piece(static_cast<size_t>(state.range(0)), 'y');
  for (auto _ : state) {
    CStringBuilder b = {};
    for (int i = 0; i < 64; ++i) b.Append(piece.c_str());
    benchmark::DoNotOptimize(b.text);
    Code_Free(b.text);
  }
  state.SetItemsProcessed(state.iterations() * 64);
  state.SetBytesProcessed(state.iterations() * 64 * state.range(0));
}
BENCHMARK(BM_StringBuilderAppend)->Arg(4)->Arg(32);

// The tree executor's + on strings, growing the left value in place.
void BM_TreeConcatenate(benchmark::State& state) {
  SValue right = makeString(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    SValue left = {};
    Value_SetString(&left, "");
    for (int i = 0; i < 64; ++i) Code_Operator_Binary(nullptr, 0, VALUE_OP_PLUS, &left, &right);
    benchmark::DoNotOptimize(left);
    Value_Free(&left);
  }
  state.SetItemsProcessed(state.iterations() * 64);
  state.SetBytesProcessed(state.iterations() * 64 * state.range(0));
  Value_Free(&right);
}
BENCHMARK(BM_TreeConcatenate)->Arg(4)->Arg(32);

}  // namespace

BENCHMARK_MAIN();

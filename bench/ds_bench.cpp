// Data-structure throughput (the "ops/s" counter), each engine structure beside a standard container
// doing the same work in the same run: map set/find/delete over 1,000,000 real and string keys (with
// the default 4096 buckets and with 2^20), list add/find/sort, queue and priority-queue throughput, and
// grid region operations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Times the engine's containers and their standard counterparts on equal loads under Google
// Benchmark. Inputs come from generators with fixed seeds or from plain counting, so both sides of
// a pair work on the same values. A benchmark prepares its data before the loop or with the timer
// paused, repeats the work in the state loop, and hands the number of operations in one iteration
// to countOps. The map benchmarks share one key set, built on first use; the others make their own
// data.
constexpr int32_t kMapKeys = 1000000;

// Called after the state loop, when iterations() is final. kIsRate divides the total by the
// measured time: 5 iterations of 1,000,000 keys taking 2 s give 2,500,000 ops/s.
void countOps(benchmark::State& state, int64_t perIteration) {
  state.counters["ops/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * perIteration), benchmark::Counter::kIsRate);
}

// The keys of the map benchmarks: reals spread over a wide range, and texts "key<n>".
struct Keys {
  // Index i is the same key in the engine vector and in its standard twin, which keeps the
  // insertion and lookup order equal on both sides.
  std::vector<SValue> reals, strings;
  std::vector<double> stdReals;
  std::vector<std::string> stdStrings;
  Keys() {
    std::mt19937_64 rng(99);
    reals.resize(kMapKeys);
    strings.resize(kMapKeys);
    char text[32];
    for (int32_t i = 0; i < kMapKeys; ++i) {
      // Quarter steps from 0 to 249,999,999.75, which a double holds exactly. Draws can repeat, so
      // the real keys need not all be distinct, while the texts are.
      double x = static_cast<double>(rng() % 1000000000ull) * 0.25;
      Value_SetReal(&reals[i], x);
      stdReals.push_back(x);
      std::snprintf(text, sizeof text, "key%d", i);
      Value_SetString(&strings[i], text);
      stdStrings.push_back(text);
    }
  }
};

// Building two million keys is slow, so it happens once. Callers fetch the set before their state
// loop, which keeps the building out of the timing.
const Keys& keys() {
  static const Keys k;
  return k;
}

const std::vector<SValue>& keySet(bool strings) { return strings ? keys().strings : keys().reals; }

// Stores i under key i. Only value.real is written, and the kind stays as the zeroed SValue has
// it.
void fillMap(CDS_Map& map, const std::vector<SValue>& k) {
  SValue v = {};
  for (int32_t i = 0; i < kMapKeys; ++i) {
    v.value.real = i;
    map.Set(&k[i], &v);
  }
}

// state.range(0): 0 real keys, 1 string keys; state.range(1): the bucket count.
void BM_MapSet(benchmark::State& state) {
  const auto& k = keySet(state.range(0) != 0);
  for (auto _ : state) {
    // The map is made inside the timed part, so setting up its buckets counts towards the result.
    CDS_Map map(static_cast<int32_t>(state.range(1)));
    fillMap(map, k);
    // Clearing is kept off the clock; the destructor at the end of the iteration then meets a map
    // already emptied.
    state.PauseTiming();
    map.Clear();
    state.ResumeTiming();
  }
  countOps(state, kMapKeys);
}

void BM_MapFind(benchmark::State& state) {
  const auto& k = keySet(state.range(0) != 0);
  CDS_Map map(static_cast<int32_t>(state.range(1)));
  fillMap(map, k);
  for (auto _ : state) {
    double sum = 0;
    // The result of Find is used without a null check because fillMap has set every key in k.
    // Summing the values gives each lookup a use, so the compiler can't drop it.
    for (int32_t i = 0; i < kMapKeys; ++i) sum += map.Find(&k[i])->value.value.real;
    benchmark::DoNotOptimize(sum);
  }
  countOps(state, kMapKeys);
}

void BM_MapDelete(benchmark::State& state) {
  const auto& k = keySet(state.range(0) != 0);
  for (auto _ : state) {
    // Deleting uses the map up, so each iteration fills a new one with the timer paused.
    state.PauseTiming();
    CDS_Map map(static_cast<int32_t>(state.range(1)));
    fillMap(map, k);
    state.ResumeTiming();
    for (int32_t i = 0; i < kMapKeys; ++i) map.Delete(&k[i]);
  }
  countOps(state, kMapKeys);
}

// Does one of three jobs, chosen by phase: 0 fills an empty map, 1 looks up every key, 2 erases
// every key. The key type is a template parameter so that doubles and strings are hashed as
// themselves.
template <typename Key>
void stdMapWork(benchmark::State& state, const std::vector<Key>& k, int phase) {
  std::unordered_map<Key, double> ready;
  // Only finding and erasing need a filled map; phase 0 builds its own inside the loop.
  if (phase != 0)
    for (int32_t i = 0; i < kMapKeys; ++i) ready[k[i]] = i;
  for (auto _ : state) {
    if (phase == 0) {
      std::unordered_map<Key, double> m;
      for (int32_t i = 0; i < kMapKeys; ++i) m[k[i]] = i;
      benchmark::DoNotOptimize(m.size());
    } else if (phase == 1) {
      double sum = 0;
      for (int32_t i = 0; i < kMapKeys; ++i) sum += ready.find(k[i])->second;
      benchmark::DoNotOptimize(sum);
    } else {
      state.PauseTiming();
      // Erasing works on a copy, so ready stays full for the next iteration.
      std::unordered_map<Key, double> m = ready;
      state.ResumeTiming();
      for (int32_t i = 0; i < kMapKeys; ++i) m.erase(k[i]);
    }
  }
  countOps(state, kMapKeys);
}

// state.range(0): 0 real keys, 1 string keys; state.range(1): 0 set, 1 find, 2 delete.
void BM_StdUnorderedMap(benchmark::State& state) {
  if (state.range(0) == 0)
    stdMapWork(state, keys().stdReals, static_cast<int>(state.range(1)));
  else
    stdMapWork(state, keys().stdStrings, static_cast<int>(state.range(1)));
}

// Four runs: each key type with each bucket count. A million keys come to about 244 a bucket over
// 4096 buckets, and to fewer than one over 1,048,576.
BENCHMARK(BM_MapSet)->ArgsProduct({{0, 1}, {4096, 1 << 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFind)->ArgsProduct({{0, 1}, {4096, 1 << 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDelete)->ArgsProduct({{0, 1}, {4096, 1 << 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdUnorderedMap)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// ---- Lists ----

constexpr int32_t kListValues = 100000;

// Multiples of 1/8 from 0 to 124,999.875. The same n and seed give the same sequence, which is how
// an engine benchmark and its standard twin get equal input.
std::vector<double> randomReals(int32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<double> v(n);
  for (double& x : v) x = static_cast<double>(rng() % 1000000) / 8;
  return v;
}

void BM_ListAdd(benchmark::State& state) {
  SValue v = {};
  for (auto _ : state) {
    // The list starts empty in each iteration, so the cost of growing it is part of the figure.
    CDS_List list;
    for (int32_t i = 0; i < kListValues; ++i) {
      v.value.real = i;
      list.Add(&v);
    }
    benchmark::DoNotOptimize(list.items);
  }
  countOps(state, kListValues);
}

void BM_StdVectorAdd(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> list;
    for (int32_t i = 0; i < kListValues; ++i) list.push_back(i);
    benchmark::DoNotOptimize(list.data());
  }
  countOps(state, kListValues);
}

// 1000 lookups in a list of 10,000 reals (a linear search each).
constexpr int32_t kFindList = 10000, kFinds = 1000;

void BM_ListFindIndex(benchmark::State& state) {
  CDS_List list;
  SValue v = {};
  for (int32_t i = 0; i < kFindList; ++i) {
    v.value.real = i;
    list.Add(&v);
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < kFinds; ++i) {
      // 7919 shares no factor with 10,000, so the 1000 lookups hit different places scattered over
      // the list: 0, 7919, 5838, 3757 and so on. Each value equals its index, so every search
      // succeeds. The largest product, 999 * 7919, fits an int32_t.
      v.value.real = (i * 7919) % kFindList;
      sum += list.FindIndex(&v);
    }
    benchmark::DoNotOptimize(sum);
  }
  countOps(state, kFinds);
}

void BM_StdVectorFind(benchmark::State& state) {
  std::vector<double> list;
  for (int32_t i = 0; i < kFindList; ++i) list.push_back(i);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < kFinds; ++i) {
      double x = (i * 7919) % kFindList;
      sum += std::find(list.begin(), list.end(), x) - list.begin();
    }
    benchmark::DoNotOptimize(sum);
  }
  countOps(state, kFinds);
}

// state.range(0): values sorted; reals and strings take the n log n path. range(1): 1 adds one string
// without text, which sends the list to the insertion sort.
void BM_ListSort(benchmark::State& state) {
  auto n = static_cast<int32_t>(state.range(0));
  std::vector<double> values = randomReals(n, 5);
  CDS_List list;
  SValue v = {};
  for (int32_t i = 0; i < n; ++i) {
    v.value.real = values[i];
    list.Add(&v);
  }
  if (state.range(1)) {
    SValue none = {};
    // The kind is set but the value stays zeroed, which makes a string with no text.
    none.kind = KIND_STRING;
    list.Add(&none);
  }
  SValue* original = nullptr;
  // Taken after the extra string may have been added, so 2000 values with range(1) set give 2001.
  int32_t count = list.count;
  original = static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * count));
  std::copy(list.items, list.items + count, original);
  for (auto _ : state) {
    state.PauseTiming();
    // Sort rearranges list.items itself, so the unsorted order is put back before each run;
    // otherwise later iterations would sort sorted data. The values are reals and at most one
    // string without text, so plain copies share no text.
    std::copy(original, original + count, list.items);
    state.ResumeTiming();
    list.Sort(true);
  }
  MEM_FREE(original);
  countOps(state, count);
}

void BM_StdVectorSort(benchmark::State& state) {
  std::vector<double> values = randomReals(static_cast<int32_t>(state.range(0)), 5);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> list = values;
    state.ResumeTiming();
    std::stable_sort(list.begin(), list.end());
    benchmark::DoNotOptimize(list.data());
  }
  countOps(state, state.range(0));
}

BENCHMARK(BM_ListAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFindIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorFind)->Unit(benchmark::kMillisecond);
// The insertion sort gets a short list because its work grows with the square of the length:
// 100,000 values would take about 2500 times as long as 2000.
BENCHMARK(BM_ListSort)->Args({kListValues, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorSort)->Arg(kListValues)->Arg(2000)->Unit(benchmark::kMillisecond);

// ---- Queues and priority queues ----

constexpr int32_t kQueueValues = 1000000;

void BM_QueueEnqueueDequeue(benchmark::State& state) {
  SValue v = {};
  for (auto _ : state) {
    CDS_Queue q;
    double sum = 0;
    for (int32_t i = 0; i < kQueueValues; ++i) {
      v.value.real = i;
      q.Enqueue(&v);
      // Dequeues after every third value: the first comes at i = 2 and returns 0, leaving 1 and 2
      // waiting. That makes 333,333 dequeues here and leaves 666,667 for the loop below.
      if (i % 3 == 2) sum += q.Dequeue()->value.real;  // the queue grows while it serves
    }
    while (SValue* out = q.Dequeue()) sum += out->value.real;
    benchmark::DoNotOptimize(sum);
  }
  countOps(state, 2 * int64_t(kQueueValues));
}

void BM_StdVectorQueue(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> q;
    // Index of the front value. Dequeuing only moves it on, so the vector keeps all the values
    // until the iteration ends.
    size_t head = 0;
    double sum = 0;
    for (int32_t i = 0; i < kQueueValues; ++i) {
      q.push_back(i);
      if (i % 3 == 2) sum += q[head++];
    }
    while (head < q.size()) sum += q[head++];
    benchmark::DoNotOptimize(sum);
  }
  // Every value is counted twice, once going in and once coming out.
  countOps(state, 2 * int64_t(kQueueValues));
}

// Adds n entries and takes them all out lowest first; the priority queue scans its entries each time.
void BM_PriorityAddDeleteMin(benchmark::State& state) {
  auto n = static_cast<int32_t>(state.range(0));
  std::vector<double> priorities = randomReals(n, 11);
  SValue v = {}, p = {}, out = {};
  for (auto _ : state) {
    CDS_Priority pq;
    for (int32_t i = 0; i < n; ++i) {
      v.value.real = i;
      p.value.real = priorities[i];
      pq.Add(&v, &p);
    }
    double sum = 0;
    // If each removal scans what is left, the looks add up to n(n+1)/2: 500,500 for 1000 entries
    // and 50,005,000 for 10,000. That is why n stays small here.
    while (!pq.Empty()) {
      pq.DeleteMin(&out);
      sum += out.value.real;
    }
    benchmark::DoNotOptimize(sum);
  }
  countOps(state, 2 * int64_t(n));
}

void BM_StdPriorityQueue(benchmark::State& state) {
  auto n = static_cast<int32_t>(state.range(0));
  std::vector<double> priorities = randomReals(n, 11);
  using Entry = std::pair<double, double>;
  for (auto _ : state) {
    // std::greater turns the default largest-first order round. Pairs compare by priority first,
    // then by value, so of two equal priorities the lower value leaves first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> pq;
    for (int32_t i = 0; i < n; ++i) pq.push({priorities[i], i});
    double sum = 0;
    while (!pq.empty()) {
      sum += pq.top().second;
      pq.pop();
    }
    benchmark::DoNotOptimize(sum);
  }
  countOps(state, 2 * int64_t(n));
}

BENCHMARK(BM_QueueEnqueueDequeue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorQueue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriorityAddDeleteMin)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdPriorityQueue)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- Grids ----

constexpr int32_t kGridSide = 1000;

// state.range(0): 0 add over a region, 1 sum over a region, 2 overlapping self-copy, 3 add over a disk.
void BM_GridRegion(benchmark::State& state) {
  CDS_Grid g(kGridSide, kGridSide);
  SValue one = {};
  one.value.real = 1;
  g.Clear(&one);
  int64_t cells = 0;
  for (auto _ : state) {
    SValue out = {};
    switch (state.range(0)) {
      case 0:
        // Both corners belong to the region, so 100 to 899 is 800 cells a side.
        g.ApplyRegion(DS_GRID_ADD, 100, 100, 899, 899, &one);
        cells = 800 * 800;
        break;
      case 1:
        g.GetSum(&out, 100, 100, 899, 899);
        cells = 800 * 800;
        break;
      case 2:
        // Copies the square 0 to 799 onto 100 to 899 of the same grid, so the cells from 100 to
        // 799 on both axes are source and target at once.
        g.ApplyGridRegion(DS_GRID_SET, &g, 0, 0, 799, 799, 100, 100);
        cells = 800 * 800;
        break;
      default:
        g.ApplyDisk(DS_GRID_ADD, 500, 500, 400, &one);
        // Pi * 400 * 400 rounded, the area of the disk, which stands in for an exact count of its
        // cells.
        cells = 502655;
        break;
    }
    benchmark::DoNotOptimize(out);
  }
  countOps(state, cells);
}

void BM_StdVectorGridRegion(benchmark::State& state) {
  std::vector<double> g(static_cast<size_t>(kGridSide) * kGridSide, 1.0);
  int64_t cells = 0;
  for (auto _ : state) {
    double sum = 0;
    switch (state.range(0)) {
      case 0:
        for (int x = 100; x < 900; ++x)
          for (int y = 100; y < 900; ++y) g[x + y * kGridSide] += 1;
        cells = 800 * 800;
        break;
      case 1:
        for (int x = 100; x < 900; ++x)
          for (int y = 100; y < 900; ++y) sum += g[x + y * kGridSide];
        cells = 800 * 800;
        break;
      case 2:
        // Runs downwards because the target lies 100 further along both axes. Going upwards, cell
        // (0,0) would be written to (100,100) before that cell was read, and its value would
        // travel on to (200,200).
        for (int x = 799; x >= 0; --x)
          for (int y = 799; y >= 0; --y) g[x + 100 + (y + 100) * kGridSide] = g[x + y * kGridSide];
        cells = 800 * 800;
        break;
      default:
        // The square that encloses the disk, 500 - 400 to 500 + 400. The test below compares
        // squared distances: (900,500) lies on the edge and counts, (800,800) gives 180,000
        // against 160,000 and does not.
        for (int x = 100; x <= 900; ++x)
          for (int y = 100; y <= 900; ++y) {
            double dx = x - 500.0, dy = y - 500.0;
            if (dx * dx + dy * dy <= 400.0 * 400.0) g[x + y * kGridSide] += 1;
          }
        cells = 502655;
        break;
    }
    benchmark::DoNotOptimize(sum);
  }
  countOps(state, cells);
}

// DenseRange includes both ends, so operations 0 to 3 each run, with 3 reaching the default
// branch.
BENCHMARK(BM_GridRegion)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorGridRegion)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies the main that runs what the BENCHMARK lines registered, and takes the library's options
// such as --benchmark_filter.
BENCHMARK_MAIN();

// Ini documents: the work of one ini_write_real (its "%f" text and the document's write) on a key of a
// section holding 2,000, 20,000 and 200,000 keys, each round writing the next key in turn (the time is per
// write); it should not grow with the section beyond what the caches make of a larger table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Files/IniFile.h"

namespace {

void BM_IniWriteReal(benchmark::State& state) {
  const int32_t keys = static_cast<int32_t>(state.range(0));
  std::vector<std::string> names;
  std::string text = "[s]\r\n";
  for (int32_t i = 0; i < keys; ++i) {
    names.push_back("key" + std::to_string(i));
    text += names.back() + "=0\r\n";
  }
  IniFile ini;
  ini.OpenFromBytes(text);
  char value[256];
  int64_t n = 0;
  for (auto _ : state) {
    std::snprintf(value, sizeof value, "%f", static_cast<double>(n));
    ini.WriteString("s", names[static_cast<size_t>(n % keys)].c_str(), value);
    ++n;
  }
}
BENCHMARK(BM_IniWriteReal)->Arg(2000)->Arg(20000)->Arg(200000);

}  // namespace

BENCHMARK_MAIN();

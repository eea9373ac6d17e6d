// JSON as game code uses it: records of five fields encoded and decoded, and a reply of many small
// objects decoded; against lua-cjson in time and peak memory.
#include "bench/libmark/LibmarkMemory.h"
#include "engine/builtins/Function/Library_Services.h"

namespace {

bool registerJson() {
  static bool once = (InitFileFunctions(), true);
  return once;
}

std::string recordsText(long n) {
  return "var root, list, i, r, text, back; root = ds_map_create(); list = ds_list_create(); "
         "for (i = 0; i < " + std::to_string(n) + "; i += 1) { r = ds_map_create(); ds_map_add(r, \"id\", i); "
         "ds_map_add(r, \"name\", \"name\" + string(i)); ds_map_add(r, \"x\", i * 0.5); ds_map_add(r, \"y\", i * 2); "
         "ds_map_add(r, \"active\", 1); ds_list_add(list, r); ds_list_mark_as_map(list, i); } "
         "ds_map_add_list(root, \"records\", list); text = json_encode(root); back = json_decode(text); "
         "ds_map_destroy(back); ds_map_destroy(root); return string_length(text);";
}

// A reply of n objects {"a": i, "b": "x"} under one key, written by json_encode from maps that are gone
// before it is decoded.
std::string smallObjectsText(long n) {
  return "var root, list, i, r, t, m; root = ds_map_create(); list = ds_list_create(); "
         "for (i = 0; i < " + std::to_string(n) + "; i += 1) { r = ds_map_create(); ds_map_add(r, \"a\", i); "
         "ds_map_add(r, \"b\", \"x\"); ds_list_add(list, r); ds_list_mark_as_map(list, i); } "
         "ds_map_add_list(root, \"items\", list); t = json_encode(root); ds_map_destroy(root); "
         "m = json_decode(t); ds_map_destroy(m); return string_length(t);";
}

double recordsPeak() { return registerJson() ? Libmark_PeakMegabytes(recordsText(20000)) : -1; }

double smallObjectsPeak() { return registerJson() ? Libmark_PeakMegabytes(smallObjectsText(100000)) : -1; }

void records(BenchReport& r) {
  registerJson();
  Libmark_Text(r, "json_records", 2000, recordsText, 3.0, "lua5.4", 10);
  Libmark_Memory(r, "json_records_20000", "json_records", 20000, 3.0);
}

void smallObjects(BenchReport& r) {
  registerJson();
  Libmark_Text(r, "json_small_objects", 10000, smallObjectsText, 3.0, "lua5.4", 10);
  Libmark_Memory(r, "json_small_objects_100000", "json_small_objects", 100000, 0);
  r.note("target: 100,000 small objects decode in under 300 MB");
}

}  // namespace

BENCH_FIGURE("json_records_20000", recordsPeak);
BENCH_FIGURE("json_small_objects_100000", smallObjectsPeak);
BENCH_CASE("json: json_encode + json_decode of records of 5 fields", records);
BENCH_CASE("json: json_decode of a reply of small objects", smallObjects);

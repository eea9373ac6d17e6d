// JSON as game code uses it: records of five fields encoded and decoded, a reply of many small objects
// decoded, a reply of nested records decoded and walked, and a tree of maps and lists encoded and
// destroyed; against lua-cjson in time and peak memory.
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

// A reply of n players, each an object of a name, a score, a position object and a list of three tags,
// made by json_encode outside the timing; the timed part decodes it and sums its fields by walking the
// maps and lists.
std::string nestedReplySetup(long n) {
  return "var root, list, i, p, q, t; root = ds_map_create(); list = ds_list_create(); "
         "for (i = 0; i < " + std::to_string(n) + "; i += 1) { p = ds_map_create(); "
         "ds_map_add(p, \"name\", \"player\" + string(i)); ds_map_add(p, \"score\", i mod 100); "
         "q = ds_map_create(); ds_map_add(q, \"x\", i mod 800); ds_map_add(q, \"y\", i mod 600); "
         "ds_map_add_map(p, \"pos\", q); t = ds_list_create(); ds_list_add(t, 1, i mod 5, 3); "
         "ds_map_add_list(p, \"tags\", t); ds_list_add(list, p); ds_list_mark_as_map(list, i); } "
         "ds_map_add_list(root, \"players\", list); global.reply = json_encode(root); ds_map_destroy(root);";
}

// A tree of n players (a name, a score, a position map and a list of three tags, each marked inside its
// parent) under one list, written by json_encode and then destroyed whole by ds_map_destroy of the root.
std::string encodeTreeText(long n) {
  return "var root, list, i, p, q, t, text; root = ds_map_create(); list = ds_list_create(); "
         "for (i = 0; i < " + std::to_string(n) + "; i += 1) { p = ds_map_create(); "
         "ds_map_add(p, \"name\", \"player\" + string(i)); ds_map_add(p, \"score\", i mod 100); "
         "q = ds_map_create(); ds_map_add(q, \"x\", i mod 800); ds_map_add(q, \"y\", i mod 600); "
         "ds_map_add_map(p, \"pos\", q); t = ds_list_create(); ds_list_add(t, 1, i mod 5, 3); "
         "ds_map_add_list(p, \"tags\", t); ds_list_add(list, p); ds_list_mark_as_map(list, i); } "
         "ds_map_add_list(root, \"players\", list); text = json_encode(root); ds_map_destroy(root); "
         "return string_length(text);";
}

const char* const kNestedReplyWalk =
    "var m, l, i, k, p, q, t, s; m = json_decode(global.reply); l = ds_map_find_value(m, \"players\"); s = 0; "
    "for (i = 0; i < ds_list_size(l); i += 1) { p = ds_list_find_value(l, i); s += ds_map_find_value(p, \"score\"); "
    "q = ds_map_find_value(p, \"pos\"); s += ds_map_find_value(q, \"x\") + ds_map_find_value(q, \"y\"); "
    "t = ds_map_find_value(p, \"tags\"); for (k = 0; k < ds_list_size(t); k += 1) s += ds_list_find_value(t, k); "
    "s += string_length(ds_map_find_value(p, \"name\")); } ds_map_destroy(m); return s;";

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

void nestedReply(BenchReport& r) {
  registerJson();
  Libmark_ReportRuns(
      r, "json_nested_walk", 2000,
      [](long n, int runs) { return Libmark_SetupRunsSeconds(nestedReplySetup(n), kNestedReplyWalk, runs); }, 3.0,
      "lua5.4", 10);
}

void encodeTree(BenchReport& r) {
  registerJson();
  Libmark_Text(r, "json_encode_tree", 2000, encodeTreeText, 3.0, "lua5.4", 10);
}

}  // namespace

BENCH_FIGURE("json_records_20000", recordsPeak);
BENCH_FIGURE("json_small_objects_100000", smallObjectsPeak);
BENCH_CASE("json: json_encode + json_decode of records of 5 fields", records);
BENCH_CASE("json: json_decode of a reply of small objects", smallObjects);
BENCH_CASE("json: json_decode of a reply of nested records walked with ds_map_find_value", nestedReply);
BENCH_CASE("json: json_encode of a tree of marked maps and lists, then ds_map_destroy of the tree", encodeTree);

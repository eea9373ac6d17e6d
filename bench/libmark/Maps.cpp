// Maps as game code uses them: many string keys added, found and half deleted; many maps of one key.
#include "bench/libmark/LibmarkMemory.h"

namespace {

// n keys made by `key` from i: added, found, half deleted, tested.
std::string keysText(long n, const std::string& key) {
  std::string count = std::to_string(n);
  return "var m, i, s; m = ds_map_create(); s = 0; "
         "for (i = 0; i < " + count + "; i += 1) ds_map_add(m, " + key + ", i); "
         "for (i = 0; i < " + count + "; i += 1) s += ds_map_find_value(m, " + key + "); "
         "for (i = 0; i < " + count + "; i += 2) ds_map_delete(m, " + key + "); "
         "for (i = 0; i < " + count + "; i += 1) if (ds_map_exists(m, " + key + ")) s += 1; "
         "ds_map_destroy(m); return s;";
}

std::string stringKeysText(long n) { return keysText(n, "\"k\" + string(i)"); }

// Keys of grid cells, "column,row", which differ in their first characters from one key to the next.
std::string gridKeysText(long n) { return keysText(n, "string(i mod 1000) + \",\" + string(i div 1000)"); }

std::string oneKeyMapsText(long n) {
  std::string count = std::to_string(n);
  return "var a, i; for (i = 0; i < " + count + "; i += 1) { a[i] = ds_map_create(); ds_map_add(a[i], \"key\", i); } "
         "for (i = 0; i < " + count + "; i += 1) ds_map_destroy(a[i]); return 0;";
}

// A walk forwards with find_first/find_next and back with find_last/find_previous over n string keys,
// each step reading the value and the size.
std::string walkText(long n) {
  std::string count = std::to_string(n);
  return "var m, i, k, s; m = ds_map_create(); s = 0; "
         "for (i = 0; i < " + count + "; i += 1) ds_map_add(m, \"k\" + string(i), i); "
         "k = ds_map_find_first(m); "
         "for (i = 0; i < ds_map_size(m); i += 1) { s += ds_map_find_value(m, k); k = ds_map_find_next(m, k); } "
         "k = ds_map_find_last(m); "
         "for (i = 0; i < ds_map_size(m); i += 1) { s += ds_map_find_value(m, k); k = ds_map_find_previous(m, k); } "
         "ds_map_destroy(m); return s;";
}

// Real keys (i + 0.25).
std::string realKeysText(long n) { return keysText(n, "i + 0.25"); }

void walk(BenchReport& r) { Libmark_Text(r, "ds_map_walk", 100000, walkText, 1.0, "lua5.4", 10); }

void realKeys(BenchReport& r) { Libmark_Text(r, "ds_map_reals", 100000, realKeysText, 1.0, "lua5.4", 10); }

void stringKeys(BenchReport& r) { Libmark_Text(r, "ds_map_strings", 100000, stringKeysText, 1.0, "lua5.4", 10); }

void gridKeys(BenchReport& r) { Libmark_Text(r, "ds_map_grid_keys", 100000, gridKeysText, 1.0, "lua5.4", 10); }

double oneKeyMapsPeak() { return Libmark_PeakMegabytes(oneKeyMapsText(10000)); }

void oneKeyMaps(BenchReport& r) {
  Libmark_Text(r, "ds_map_one_key", 10000, oneKeyMapsText);
  Libmark_Memory(r, "maps_one_key_10000", "ds_map_one_key", 10000, 0);
  r.note("target: 10,000 maps of one key under 10 MB");
}

}  // namespace

BENCH_FIGURE("maps_one_key_10000", oneKeyMapsPeak);
BENCH_CASE("maps: ds_map of string keys, add, find, delete half, exists", stringKeys);
BENCH_CASE("maps: ds_map of grid-cell keys \"x,y\", add, find, delete half, exists", gridKeys);
BENCH_CASE("maps: ds_map_create with one key each", oneKeyMaps);
BENCH_CASE("maps: ds_map_find_first/next and find_last/previous over string keys", walk);
BENCH_CASE("maps: ds_map of real keys, add, find, delete half, exists", realKeys);

// Lists, grids and priority queues as game code uses them: list operations, grid regions, grid cells and
// disks, lists of records filtered and sorted, and A* over a grid with a priority queue as the open set.
#include <cmath>

#include "bench/libmark/Libmark.h"

namespace {

long sideOf(long cells) { return std::lround(std::sqrt(static_cast<double>(cells))); }

// A* on a side x side grid with walls, 4 neighbours, ds_priority as the open set (entries may repeat).
// With noTies the priority is f * cells + the cell, so both sides pop the same cells in the same order
// and the row measures the cost of each pop on equal work.
std::string astarScript(long cells, bool noTies) {
  std::string side = std::to_string(sideOf(cells)), all = std::to_string(sideOf(cells) * sideOf(cells));
  std::string f = "ng + (side - 1 - nx) + (side - 1 - ny)";
  std::string add = noTies ? "nc = nx + ny * side; ds_priority_add(open, nc, (" + f + ") * " + all + " + nc); "
                           : "ds_priority_add(open, nx + ny * side, " + f + "); ";
  return "var side, w, g, closed, open, goal, found, c, cx, cy, k, nx, ny, nc, ng, px, py; side = " + side + "; "
         "w = ds_grid_create(side, side); g = ds_grid_create(side, side); closed = ds_grid_create(side, side); "
         "ds_grid_clear(g, -1); "
         "for (py = 0; py < side; py += 1) for (px = 0; px < side; px += 1) "
         "if ((px * 7 + py * 13) mod 11 == 0 && px > 0 && py > 0) ds_grid_set(w, px, py, 1); "
         "open = ds_priority_create(); goal = (side - 1) + (side - 1) * side; "
         "ds_grid_set(g, 0, 0, 0); ds_priority_add(open, 0, 0); found = -1; "
         "while (!ds_priority_empty(open)) { c = ds_priority_delete_min(open); "
         "if (c == goal) { found = ds_grid_get(g, side - 1, side - 1); break; } "
         "cx = c mod side; cy = c div side; "
         "if (ds_grid_get(closed, cx, cy) == 0) { ds_grid_set(closed, cx, cy, 1); "
         "for (k = 0; k < 4; k += 1) { nx = cx; ny = cy; "
         "if (k == 0) nx = cx + 1; else if (k == 1) nx = cx - 1; else if (k == 2) ny = cy + 1; else ny = cy - 1; "
         "if (nx >= 0 && ny >= 0 && nx < side && ny < side) { if (ds_grid_get(w, nx, ny) == 0) { "
         "ng = ds_grid_get(g, cx, cy) + 1; "
         "if (ds_grid_get(g, nx, ny) < 0 || ng < ds_grid_get(g, nx, ny)) { ds_grid_set(g, nx, ny, ng); " + add +
         "} } } } } } "
         "ds_grid_destroy(w); ds_grid_destroy(g); ds_grid_destroy(closed); ds_priority_destroy(open); return found;";
}
std::string astarText(long cells) { return astarScript(cells, false); }
std::string astarUniqueText(long cells) { return astarScript(cells, true); }

std::string listText(long n) {
  std::string count = std::to_string(n);
  return "var l, i, k, s, want; l = ds_list_create(); s = 0; "
         "for (i = 0; i < " + count + "; i += 1) ds_list_add(l, (i * 7919) mod " + count + "); "
         "for (i = 0; i < ds_list_size(l); i += 1) s += ds_list_find_value(l, i); "
         "for (i = 0; i < ds_list_size(l); i += 2) ds_list_replace(l, i, ds_list_find_value(l, i) + 1); "
         "for (k = 1; k <= 10; k += 1) { want = k * 3; i = ds_list_find_index(l, want); if (i >= 0) s += i + 1; } "
         "ds_list_sort(l, true); "
         "for (i = 0; i < " + count + " div 2; i += 1) ds_list_delete(l, ds_list_size(l) - 1); "
         "s += ds_list_size(l); ds_list_destroy(l); return s;";
}

std::string gridText(long cells) {
  std::string side = std::to_string(sideOf(cells));
  return "var g, k, h, s, side; side = " + side + "; g = ds_grid_create(side, side); s = 0; h = side div 2; "
         "for (k = 1; k <= 10; k += 1) { ds_grid_set_region(g, 0, 0, side - 1, side - 1, k); "
         "ds_grid_add_region(g, 0, 0, h - 1, h - 1, 3); ds_grid_multiply_region(g, h, h, side - 1, side - 1, 2); "
         "s += ds_grid_get_sum(g, 0, 0, side - 1, side - 1) + ds_grid_get_max(g, 0, 0, side - 1, side - 1); } "
         "ds_grid_destroy(g); return s;";
}

// A grid filled cell by cell with ds_grid_set, read back and lowered with ds_grid_get and ds_grid_set
// three times, then asked for the sums of side disks of radius 4 with ds_grid_get_disk_sum.
std::string cellsText(long cells) {
  std::string side = std::to_string(sideOf(cells));
  return "var g, i, j, k, v, s, side; side = " + side + "; g = ds_grid_create(side, side); s = 0; "
         "for (j = 0; j < side; j += 1) for (i = 0; i < side; i += 1) ds_grid_set(g, i, j, (i * 3 + j * 5) mod 7); "
         "for (k = 0; k < 3; k += 1) for (j = 0; j < side; j += 1) for (i = 0; i < side; i += 1) { "
         "v = ds_grid_get(g, i, j); if (v > 3) ds_grid_set(g, i, j, v - 1); s += v; } "
         "for (k = 0; k < side; k += 1) s += ds_grid_get_disk_sum(g, (k * 7) mod side, (k * 13) mod side, 4); "
         "ds_grid_destroy(g); return s;";
}

// A ds_list of n records (ds_maps of an id, a score and a flag) made, filtered by the flag into a second
// list, and ordered by score through a two-column ds_grid and ds_grid_sort; the ids of the first ten summed.
std::string recordsText(long n) {
  std::string count = std::to_string(n);
  return "var l, f, g, i, r, s; l = ds_list_create(); for (i = 0; i < " + count + "; i += 1) { r = ds_map_create(); "
         "ds_map_add(r, \"id\", i); ds_map_add(r, \"score\", (i * 7919) mod " + count + "); "
         "ds_map_add(r, \"alive\", i mod 3 != 0); ds_list_add(l, r); } f = ds_list_create(); "
         "for (i = 0; i < ds_list_size(l); i += 1) { r = ds_list_find_value(l, i); "
         "if (ds_map_find_value(r, \"alive\")) ds_list_add(f, r); } g = ds_grid_create(2, ds_list_size(f)); "
         "for (i = 0; i < ds_list_size(f); i += 1) { r = ds_list_find_value(f, i); "
         "ds_grid_set(g, 0, i, ds_map_find_value(r, \"score\")); ds_grid_set(g, 1, i, ds_map_find_value(r, \"id\")); } "
         "ds_grid_sort(g, 0, true); s = 0; for (i = 0; i < 10; i += 1) s += ds_grid_get(g, 1, i); "
         "for (i = 0; i < ds_list_size(l); i += 1) ds_map_destroy(ds_list_find_value(l, i)); "
         "ds_grid_destroy(g); ds_list_destroy(f); ds_list_destroy(l); return s;";
}

void astar(BenchReport& r) { Libmark_Text(r, "astar_grid", 40000, astarText, 1.0, "lua5.4", 10); }
void astarUnique(BenchReport& r) {
  Libmark_Text(r, "astar_grid_unique", 40000, astarUniqueText, 1.0, "lua5.4", 10);
}
void lists(BenchReport& r) { Libmark_Text(r, "ds_list_ops", 100000, listText); }
void grids(BenchReport& r) { Libmark_Text(r, "ds_grid_regions", 40000, gridText, 1.0, "lua5.4", 10); }

void cells(BenchReport& r) { Libmark_Text(r, "ds_grid_cells", 40000, cellsText, 1.0, "lua5.4", 10); }
void records(BenchReport& r) { Libmark_Text(r, "ds_list_records", 10000, recordsText, 1.0, "lua5.4", 10); }

}  // namespace

BENCH_CASE("structures: A* over a ds_grid with ds_priority (cells)", astar);
BENCH_CASE("structures: A* over a ds_grid with ds_priority, no ties (cells)", astarUnique);
BENCH_CASE("structures: ds_list add, read, replace, find, sort, delete", lists);
BENCH_CASE("structures: ds_grid region set, add, multiply, sum, max (cells)", grids);
BENCH_CASE("structures: ds_grid_get and ds_grid_set cell by cell, ds_grid_get_disk_sum (cells)", cells);
BENCH_CASE("structures: ds_list of ds_map records filtered and sorted by a field through ds_grid_sort", records);

// The "DS.." built-in family: the 128 built-ins over the script data structures (stacks, queues, lists,
// maps, priority queues and grids) registered from one table, the release-mode switch of the grid
// accessors, and the plain entries that the compiled game code and other subsystems call.
#pragma once
#include <cstdint>

struct SValue;

// Registers the 128 built-ins: general, stacks, queues, lists, maps, priority queues, grids.
void InitDSFunctions();

// Binds ds_grid_set and ds_grid_get to the checked implementations (true; the binding at start) or to
// the release-mode ones that skip the reports (false). Lasts until it is called again.
void DS_SetGridChecks(bool checked);

// The create step of ds_grid_create: a grid with a 0 size has no cells but keeps the other size. The new
// grid's handle; a negative size, or more cells than memory can hold, reports "ds_grid_create: Illegal
// size" (non-fatal) and gives -1.
int32_t F_DsGridCreate_Direct(int32_t width, int32_t height);
// The compiled code's checked grid store: as ds_grid_set.
void F_DsGridSet_Direct(int32_t grid, int32_t x, int32_t y, const SValue* value);
// The compiled code's checked grid access: the cell; outside the grid the log console line "Grid %d,
// index out of bounds reading [%d,%d] - size is [%d,%d]" and cell (0, 0). A missing grid reports the
// missing-structure message; it and a grid without cells give a scratch real 0 (never null).
SValue* F_DsGridGet_Direct(int32_t grid, int32_t x, int32_t y);

// Adds a string-keyed entry (a real or a text value) to the map of a handle when the key is absent;
// nothing for a handle that names no map.
void DS_MapAddReal(int32_t map, const char* key, double value);
void DS_MapAddString(int32_t map, const char* key, const char* value);

// The 80-character header that binds a secure map file to a machine identity (lower-case hexadecimal,
// five groups of 16: the next word of each of two salted SHA-1 digests of the identity), terminated.
void DS_MapSecureHeader(const char* machineId, char out[81]);

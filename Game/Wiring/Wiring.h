// Wiring: the square-grid A* search over the board's 76 x 36 cells of 8 x 8 pixels, and the routing of a
// wire between two pins on it (the grid prepared from the gates, the other pins and the other wires).
// The grid and its search structures are state of one owner instance (the wire tool of a board).
#pragma once
#include "Game/Native/Native.h"

class CInstance;

// The grid's scripts, run by its owner.
SValue* ksc_Script_init_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_update_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_snaptogrid_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_start_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_set_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_update_mouse_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_get_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_block_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_swamp_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_heuristic_square(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_findPath_square_Astar(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// The route of one wire: TestA(start pin, end pin) gives a new list of cells (end pin's cell first) or
// -1; the caller owns the list and frees it when it replaces or drops it.
SValue* ksc_Script_TestA(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// Routing experiments on the engine's path finders (nothing in the game calls them): each gives an
// engine path from the start pin to the end pin; ctt(px, py) places a debug marker and gives its id.
SValue* ksc_Script_TestP(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_TestG(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_ctt(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// Frees the grid, the lists and the queue that init_square made for the owner (its board is over).
// Owners that are gone are released by the next init_square; this releases one at once.
void Wiring_ReleaseGrid(CInstance* owner);

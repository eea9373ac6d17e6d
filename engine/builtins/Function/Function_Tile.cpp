// The tile built-ins: the tiles of the current room by id, by position and by depth. Ids are rounded
// (halves to even), depths and coordinates taken in single precision; an id that names no tile of the
// room reports "Tile does not exist." and leaves the result 0.
#include <cmath>
#include <vector>

#include "engine/assets/Background/Background_Room.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"

// Lets scripts create, find, read, change and delete the tiles held in the current room's tiles
// array. Arguments pass through small conversion helpers; a function then either looks up one tile
// by id through tileById and works on its fields, or hands the converted values to a room method
// that works by position or depth. The room is fetched afresh on each call and no tile pointer is
// kept between calls, because adding a tile may move the array. Several early returns leave the
// result untouched. kTileTable binds script names to the functions, and InitTileFunctions
// registers it.
class CInstance;

namespace {

double real(const SValue* args, int32_t i) { return Value_RealOrZero(&args[i]); }
float single(const SValue* args, int32_t i) { return static_cast<float>(real(args, i)); }
// Rounds straight from double, so 2.5 gives 2 and 3.5 gives 4, and large ids keep their exact
// value.
int32_t integer(const SValue* args, int32_t i) { return Convert_RoundToInt32(real(args, i)); }
// Narrows to float before rounding. A float holds whole numbers exactly only up to 16777216, so
// 16777217 comes out as 16777216 here while integer() keeps it; the two helpers are not
// interchangeable for large values.
int32_t integerOfSingle(const SValue* args, int32_t i) {
  return Convert_RoundToInt32(static_cast<double>(single(args, i)));
}

// The tile of the current room with the id, else null after the error report.
STile* tileById(int32_t id) {
  CRoom* room = Room_GetCurrent();
  // Without a current room the index is -1, so a missing room and an unknown id share the one
  // error path below.
  int32_t index = room ? room->FindTile(id) : -1;
  if (index < 0) {
    Error_ShowRuntime("Tile does not exist.", false);
    return nullptr;
  }
  // The pointer aims into the room's array and holds only until that array changes. Callers use it
  // at once and must not keep it across AddTile or a delete.
  return &room->tiles[index];
}

STile* tileArg(const SValue* args) { return tileById(integer(args, 0)); }

void setReal(SValue& result, double x) { Value_SetReal(&result, x); }

// A one-row array of reals as the result.
void setArray(SValue& result, const int32_t* ids, int32_t count) {
  // Every int32 fits a double exactly, so ids survive the conversion unchanged.
  std::vector<double> reals(ids, ids + count);
  Value_SetRealArray(&result, count, reals.data());
}

// Arguments in order: background, left, top, width, height, x, y, depth. The background is checked
// before the room, so an unknown one is reported and gives -1 even when no room is current; a
// missing room alone returns silently.
BUILTIN(F_TileAdd) {
  CRoom* room = Room_GetCurrent();
  int32_t background = integer(args, 0);
  if (!Background_Exists(background)) {
    Error_ShowRuntime("Background does not exist.", false);
    setReal(result, -1);
    return;
  }
  if (!room) return;
  STile t{};
  t.background = background;
  t.left = integer(args, 1), t.top = integer(args, 2), t.width = integer(args, 3), t.height = integer(args, 4);
  t.x = single(args, 5), t.y = single(args, 6), t.depth = single(args, 7);
  // The arguments carry no scale, blend, alpha or visibility, so a new tile starts with these
  // fixed values until the matching setters change them.
  t.xscale = 1.0f, t.yscale = 1.0f;
  t.blend = 0xFFFFFF;
  t.alpha = 1.0f;
  t.visible = true;
  int32_t index = room->AddTile(t);  // the array may move
  // The id is read from the stored element, through room->tiles as it stands after the call.
  setReal(result, room->tiles[index].id);
}

BUILTIN(F_TileDelete) {
  CRoom* room = Room_GetCurrent();
  // tileArg does the error report and also proves the room non-null, since tileById returns null
  // without one. The id is then looked up again because DeleteTile takes an index.
  if (tileArg(args)) room->DeleteTile(room->FindTile(integer(args, 0)));
}

BUILTIN(F_TileExists) {
  CRoom* room = Room_GetCurrent();
  // Asks the room directly instead of going through tileArg, so a script can probe an unknown id
  // without raising the error.
  setReal(result, room && room->FindTile(integer(args, 0)) >= 0 ? 1 : 0);
}

BUILTIN(F_TileFind) {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  // The position is rounded to whole numbers before the search: 10.5 becomes 10 and 11.5 becomes
  // 12. The third argument is a switch that counts as on from 0.5 upwards.
  int32_t index = room->FindTileAt(static_cast<float>(integer(args, 0)), static_cast<float>(integer(args, 1)),
                                   single(args, 2) >= 0.5f);
  setReal(result, index >= 0 ? room->tiles[index].id : -1);
}

BUILTIN(F_TileDeleteAt) {
  // Converts its arguments exactly as F_TileFind does, so the same three values address the same
  // spot in both.
  if (CRoom* room = Room_GetCurrent())
    room->DeleteTilesAt(static_cast<float>(integer(args, 0)), static_cast<float>(integer(args, 1)),
                        single(args, 2) >= 0.5f);
}

BUILTIN(F_TileLayerHide) {
  // The depth goes through the same float conversion that F_TileAdd and F_TileSetDepth use when
  // storing it, which keeps the two comparable. This holds for the other layer functions too.
  if (CRoom* room = Room_GetCurrent()) room->HideTileLayer(single(args, 0));
}

BUILTIN(F_TileLayerShow) {
  if (CRoom* room = Room_GetCurrent()) room->ShowTileLayer(single(args, 0));
}

BUILTIN(F_TileLayerDelete) {
  if (CRoom* room = Room_GetCurrent()) room->DeleteTileLayer(single(args, 0));
}

BUILTIN(F_TileLayerShift) {
  if (CRoom* room = Room_GetCurrent()) room->ShiftTileLayer(single(args, 0), single(args, 1), single(args, 2));
}

BUILTIN(F_TileLayerDeleteAt) {
  if (CRoom* room = Room_GetCurrent()) room->DeleteTileLayerAt(single(args, 0), single(args, 1), single(args, 2));
}

BUILTIN(F_TileLayerDepth) {
  if (CRoom* room = Room_GetCurrent()) room->SetTileLayerDepth(single(args, 0), single(args, 1));
}

BUILTIN(F_TileLayerFind) {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  // Nothing is rounded to whole numbers here, unlike in F_TileFind: 10.5 stays 10.5.
  int32_t index = room->FindTileInLayer(single(args, 0), single(args, 1), single(args, 2));
  setReal(result, index >= 0 ? room->tiles[index].id : -1);
}

BUILTIN(F_TileGetCount) {
  CRoom* room = Room_GetCurrent();
  setReal(result, room ? room->tileCount : 0);
}

BUILTIN(F_TileGetId) {
  // The kind must be checked first, because args[0].value.real is read directly below instead of
  // through real().
  if (argc != 1 || Value_Kind(&args[0]) != KIND_REAL) {
    Error_ShowRuntime("Incorrect argument type", false);
    return;
  }
  CRoom* room = Room_GetCurrent();
  // Truncation goes toward zero: 2.9 selects tile 2, and -0.5 becomes -0, which passes the test
  // below and selects tile 0.
  double index = std::trunc(args[0].value.real);
  // The range is tested while the index is still a double, so a huge value or NaN fails here and
  // never reaches the cast to int32, where it would be undefined.
  bool inside = room && index >= 0 && index < room->tileCount;
  setReal(result, inside ? room->tiles[static_cast<int32_t>(index)].id : -1);
}

BUILTIN(F_TileGetIds) {
  // The table registers this function with a count of -1, so the argument count is checked here.
  if (argc != 0) {
    Error_ShowRuntime("Incorrect argument count", false);
    return;
  }
  CRoom* room = Room_GetCurrent();
  // A room without tiles leaves the result as it was; no empty array is made.
  if (!room || room->tileCount == 0) return;
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < room->tileCount; ++i) ids.push_back(room->tiles[i].id);
  setArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

BUILTIN(F_TileGetIdsAtDepth) {
  if (argc != 1 || Value_Kind(&args[0]) != KIND_REAL) {
    Error_ShowRuntime("Incorrect arguments", false);
    return;
  }
  CRoom* room = Room_GetCurrent();
  if (!room || room->tileCount == 0) return;
  float depth = single(args, 0);
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < room->tileCount; ++i)
    if (room->tiles[i].depth == depth) ids.push_back(room->tiles[i].id);
  // When the room has tiles but none at this depth, the result is a one-element array holding 0,
  // so a caller must not take the array's length of 1 as proof of a match.
  if (ids.empty()) ids.push_back(0);
  setArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

BUILTIN(F_TileGetX) {
  // Looks the id up through integerOfSingle, as F_TileGetY does, whereas the getters below use
  // tileArg and keep the full precision of the id.
  if (const STile* t = tileById(integerOfSingle(args, 0))) setReal(result, t->x);
}
BUILTIN(F_TileGetY) {
  if (const STile* t = tileById(integerOfSingle(args, 0))) setReal(result, t->y);
}
BUILTIN(F_TileGetLeft) {
  if (const STile* t = tileArg(args)) setReal(result, t->left);
}
BUILTIN(F_TileGetTop) {
  if (const STile* t = tileArg(args)) setReal(result, t->top);
}
BUILTIN(F_TileGetWidth) {
  if (const STile* t = tileArg(args)) setReal(result, t->width);
}
BUILTIN(F_TileGetHeight) {
  if (const STile* t = tileArg(args)) setReal(result, t->height);
}
BUILTIN(F_TileGetDepth) {
  if (const STile* t = tileArg(args)) setReal(result, t->depth);
}
BUILTIN(F_TileGetVisible) {
  if (const STile* t = tileArg(args)) setReal(result, t->visible ? 1 : 0);
}
BUILTIN(F_TileGetXScale) {
  if (const STile* t = tileArg(args)) setReal(result, t->xscale);
}
BUILTIN(F_TileGetYScale) {
  if (const STile* t = tileArg(args)) setReal(result, t->yscale);
}
BUILTIN(F_TileGetBlend) {
  if (const STile* t = tileArg(args)) setReal(result, t->blend);
}
BUILTIN(F_TileGetAlpha) {
  if (const STile* t = tileArg(args)) setReal(result, t->alpha);
}
BUILTIN(F_TileGetBackground) {
  if (const STile* t = tileArg(args)) setReal(result, t->background);
}

BUILTIN(F_TileSetPosition) {
  // The comma keeps both writes inside the single statement of the if, where t is known to be
  // non-null.
  if (STile* t = tileArg(args)) t->x = single(args, 1), t->y = single(args, 2);
}
BUILTIN(F_TileSetVisible) {
  if (STile* t = tileArg(args)) t->visible = single(args, 1) >= 0.5f;
}
BUILTIN(F_TileSetBackground) {
  if (STile* t = tileArg(args)) t->background = integerOfSingle(args, 1);
}
BUILTIN(F_TileSetRegion) {
  if (STile* t = tileArg(args)) {
    t->left = integerOfSingle(args, 1), t->top = integerOfSingle(args, 2);
    t->width = integerOfSingle(args, 3), t->height = integerOfSingle(args, 4);
  }
}
BUILTIN(F_TileSetDepth) {
  if (STile* t = tileArg(args)) t->depth = single(args, 1);
}
BUILTIN(F_TileSetScale) {
  if (STile* t = tileArg(args)) t->xscale = single(args, 1), t->yscale = single(args, 2);
}
BUILTIN(F_TileSetBlend) {
  if (STile* t = tileArg(args)) t->blend = integer(args, 1);
}
BUILTIN(F_TileSetAlpha) {
  if (STile* t = tileArg(args)) t->alpha = single(args, 1);
}

// The family's table in registration order.
constexpr SBuiltInEntry kTileTable[] = {
    {"tile_add", F_TileAdd, 8},
    {"tile_delete", F_TileDelete, 1},
    {"tile_exists", F_TileExists, 1},
    {"tile_find", F_TileFind, 3},
    {"tile_delete_at", F_TileDeleteAt, 3},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_get_count", F_TileGetCount, 0},
    {"tile_get_id", F_TileGetId, 1},
    {"tile_get_ids", F_TileGetIds, -1},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXScale, 1},
    {"tile_get_yscale", F_TileGetYScale, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
};

}  // namespace

// The table and its functions are local to this file, so this call is what makes them reachable
// from scripts.
void InitTileFunctions() { Code_Function_RegisterTable(kTileTable); }

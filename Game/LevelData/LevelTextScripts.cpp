// The level text scripts: the editor board written as a level text, and a level text read back onto the
// editor board or built into a play room with the sensors of its level type.
#include <cmath>

#include "Game/LevelData/LevelData_Internal.h"

using namespace leveldata;
using leveltext::Level;
using leveltext::Piece;

namespace {

// The cell a coordinate falls into, or -1 (off the grid) when that is not a number of the grid's scale.
int32_t cellOf(double position, double origin, double size) {
  double cell = std::floor((position - origin) / size);
  return std::isfinite(cell) && cell >= 0 && cell < 1000 ? static_cast<int32_t>(cell) : -1;
}

// A floor's colour from its frame: 0 to 5 when the frame is that whole number, else -1.
int32_t colourOf(const Val& frame) {
  for (int32_t c = 0; c < leveltext::kColours; ++c)
    if (gm::Eq(frame, c)) return c;
  return -1;
}

void createSensor(CInstance* self, CInstance* other, int32_t object, double x, double y) {
  instance_create(self, other, {x, y, object});
}

// The sensors a level type asks for, with the clock variant of the clock levels.
void createSensors(CInstance* self, CInstance* other, const Val& type) {
  auto is = [&](double t) { return gm::Eq(type, t); };
  if (gm::Ge(type, 1) && gm::Le(type, 3)) {
    gm::SetGlobal(G::set_timer, type);
    createSensor(self, other, ob::timer_time1, 8, 136);
  } else if (gm::Ge(type, 8) && gm::Le(type, 10)) {
    gm::SetGlobal(G::set_timer, type - Val(7));
    createSensor(self, other, ob::timer_time1, 8, 136);
  } else if (is(5) || is(15)) {
    createSensor(self, other, ob::timer_btn, -16, 148);
  } else if (is(6) || is(16)) {
    createSensor(self, other, ob::timer_btn, -16, 120);
    createSensor(self, other, ob::timer_btn, -16, 192);
  } else if (is(12)) {
    createSensor(self, other, ob::timer_bonus, 16, 224);
  } else if (is(13)) {
    createSensor(self, other, ob::timer_wall, 16, 224);
  } else if (is(14)) {
    createSensor(self, other, ob::timer_fuel, 16, 224);
  } else if (is(17)) {
    createSensor(self, other, ob::timer_bonus, 80, 176);
    createSensor(self, other, ob::timer_wall, 64, 208);
  } else if (is(18)) {
    createSensor(self, other, ob::timer_wall, 80, 176);
    createSensor(self, other, ob::timer_fuel, 64, 208);
  }
}

}  // namespace

SValue* ksc_Script_gen_level(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  Level level;
  Val type = gm::GetOf(ob::editor, V::type);
  level.type = std::isfinite(type.Real()) && std::fabs(type.Real()) < 1000 ? static_cast<int32_t>(type.Real()) : 0;
  double ox = gm::GetOf(ob::ebgr, vx).Real(), oy = gm::GetOf(ob::ebgr, vy).Real();
  double size = gm::GetOf(ob::ebgr, V::c).Real();
  for (int32_t marker = leveltext::kWall; marker <= leveltext::kFuelBonus; ++marker) {
    gm::With(kEditorObject[marker], self, other, [&] {
      Piece p;
      p.marker = marker;
      p.column = cellOf(gm::Get(self, vx).Real(), ox, size);
      p.row = cellOf(gm::Get(self, vy).Real(), oy, size);
      if (marker == leveltext::kColourFloor) p.colour = colourOf(gm::Get(self, vimage_index));
      level.pieces.push_back(p);
      gm::Set(self, vx, gm::Get(self, vxstart));
      gm::Set(self, vy, gm::Get(self, vystart));
    });
  }
  return ret(result, Val(leveltext::LevelText_Encode(level)));
}

SValue* ksc_Script_load_editor_level(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  destroyAll(ob::editorpar, self, other);
  Level level;
  leveltext::LevelText_Decode(textArgument(args, argc, 0), leveltext::Reader::Editor, &level);
  gm::SetOf(ob::editor, V::type, level.type);
  double ox = gm::GetOf(ob::ebgr, vx).Real(), oy = gm::GetOf(ob::ebgr, vy).Real();
  for (const Piece& p : level.pieces) {
    Val id = instance_create(self, other, {16.0 * p.column + ox, 16.0 * p.row + oy, kEditorObject[p.marker]});
    if (p.marker == leveltext::kColourFloor) gm::SetOf(id, vimage_index, p.colour);
  }
  return result;
}

SValue* ksc_Script_load_ep_level(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  Level level;
  leveltext::LevelText_Decode(textArgument(args, argc, 0), leveltext::Reader::Play, &level);
  Val type(level.type);
  gm::SetGlobal(G::lv_type, type);
  double ox = gm::GetOf(ob::bgr, vx).Real() + 16, oy = gm::GetOf(ob::bgr, vy).Real() + 16;
  for (const Piece& p : level.pieces) {
    int32_t object = p.marker == leveltext::kColourFloor ? kFloorObject[p.colour] : kPlayObject[p.marker];
    instance_create(self, other, {16.0 * p.column + ox, 16.0 * p.row + oy, object});
  }
  createSensors(self, other, type);
  gm::With(ob::chap, self, other, [&] {
    gm::Set(self, vx, gm::Get(self, vx) - Val(8));
    gm::Set(self, vy, gm::Get(self, vy) - Val(8));
  });
  return result;
}

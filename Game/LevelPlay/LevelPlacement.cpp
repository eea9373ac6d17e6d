// Where the level world lies in the level room: SetLv moves the whole level (its panel, its end marker and
// every level object, start positions included) so that the panel's inner corner meets a given point;
// Shrink scales the level about the panel's inner corner (nothing in the game calls it).
#include "Game/LevelPlay/LevelPlay_Internal.h"
#include "Game/LevelPlay/Views_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;

namespace {

const gm::Var vimage_xscale{"image_xscale"};
const gm::Var vimage_yscale{"image_yscale"};

// The panel's inner corner lies this far right of and below the panel's position.
constexpr double kPanelInset = 16;

// var of every instance of object := the first instance's var + d.
void shift(int32_t object, const gm::Var& var, double d) { SetOf(object, var, GetOf(object, var) + Val(d)); }
void shift(int32_t object, V slot, double d) { SetOf(object, slot, GetOf(object, slot) + Val(d)); }

// xstart and ystart of every instance of object := the first instance's position.
void anchor(int32_t object) {
  SetOf(object, vxstart, GetOf(object, vx));
  SetOf(object, vystart, GetOf(object, vy));
}

}  // namespace

// A room without a level panel has no level to place: nothing moves.
SValue* ksc_Script_SetLv(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  bool panel = exists(self, other, obj::bgr);
  double dx = 0, dy = 0;
  if (panel) {
    dx = gm::Argument(args, 0).Real() - (GetOf(obj::bgr, vx).Real() + kPanelInset);
    dy = gm::Argument(args, 1).Real() - (GetOf(obj::bgr, vy).Real() + kPanelInset);
  }
  Set(self, V::_dx_, Val(dx));
  Set(self, V::_dy_, Val(dy));
  if (!panel) return result;
  shift(obj::bgr, vx, dx);
  shift(obj::bgr, vy, dy);
  shift(obj::bgr, V::xx, dx);
  shift(obj::bgr, V::yy, dy);
  anchor(obj::bgr);
  if (exists(self, other, obj::bgr_end)) {
    shift(obj::bgr_end, vx, dx);
    shift(obj::bgr_end, vy, dy);
    anchor(obj::bgr_end);
  }
  gm::With(obj::lvl_obj, self, other, [&] {
    Set(self, vx, Get(self, vx) + Val(dx));
    Set(self, vy, Get(self, vy) + Val(dy));
    Set(self, vxstart, Get(self, vx));
    Set(self, vystart, Get(self, vy));
  });
  return result;
}

// Every level object at scale s about the panel's inner corner, by the offsets the panel gave them.
SValue* ksc_Script_Shrink(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val s = gm::Argument(args, 0);
  if (!exists(self, other, obj::bgr)) return ret(result, s);
  Val ox = GetOf(obj::bgr, V::xx), oy = GetOf(obj::bgr, V::yy);
  gm::With(obj::lvl_obj, self, other, [&] {
    Set(self, vimage_xscale, s);
    Set(self, vimage_yscale, s);
    Set(self, vx, ox + Get(self, V::ax) * s);
    Set(self, vy, oy + Get(self, V::ay) * s);
    Set(self, vxstart, Get(self, vx));
    Set(self, vystart, Get(self, vy));
  });
  if (exists(self, other, obj::bgr_end)) {
    SetOf(obj::bgr_end, vx, ox + GetOf(obj::bgr_end, V::ax) * s);
    SetOf(obj::bgr_end, vy, oy + GetOf(obj::bgr_end, V::ay) * s);
    anchor(obj::bgr_end);
  }
  return ret(result, s);
}

// The tutorial's pointers: the arrow artut (fades in, breathes towards the point it was made at, and
// fades out and goes once it is told to), the two scripts that make and dismiss arrows, and the pulsing
// marker tutclick that no room places.
#include "Game/Menus/Tutorial_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn instance_destroy{"instance_destroy"};
const gm::BuiltIn sin_{"sin"};
const gm::BuiltIn min_{"min"};
const gm::BuiltIn lengthdir_x{"lengthdir_x"};
const gm::BuiltIn lengthdir_y{"lengthdir_y"};
const gm::Var vimage_alpha{"image_alpha"};
const gm::Var vimage_angle{"image_angle"};
const gm::Var vimage_xscale{"image_xscale"};
const gm::Var vimage_yscale{"image_yscale"};

// This is added to the sine's phase in radians each step, so one full breath takes about 35 steps
// (6.28 / 0.18).
constexpr double kPulse = 0.18;
constexpr double kFadeIn = 0.15;
constexpr double kFadeOut = 0.2;

}  // namespace

SValue* ksc_Script_crtTutArrow(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val arrow = instance_create(self, other, {gm::Argument(args, 0), gm::Argument(args, 1), tutobj::artut});
  gm::SetOf(arrow, vimage_angle, gm::Argument(args, 2));
  return result;
}

// Only sets the flag; each arrow then fades in its own Step, and one made afterwards starts with
// des at 0 and stays.
SValue* ksc_Script_removeTutA(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  gm::With(tutobj::artut, self, other, [&] { Set(self, V::des, 1); });
  return result;
}

void ksc_Object_artut_Create_0(CInstance* self, CInstance*) {
  Set(self, V::des, 0);
  Set(self, V::o, 0);
  gm::Set(self, vimage_alpha, 0);
}

void ksc_Object_artut_Step_0(CInstance* self, CInstance* other) {
  Val wave = sin_(self, other, {Get(self, V::o)});
  gm::Set(self, vimage_xscale, Val(1) - Val(0.125) * wave);
  gm::Set(self, vimage_yscale, Val(1) + Val(0.125) * wave);
  Val angle = gm::Get(self, vimage_angle);
  // No starting point is stored: the moves add up to about 11 pixels against the angle (2 / 0.18),
  // then cancel out as the sine turns negative.
  gm::Set(self, vx, gm::Get(self, vx) - lengthdir_x(self, other, {wave, angle}));
  gm::Set(self, vy, gm::Get(self, vy) - lengthdir_y(self, other, {wave, angle}));
  Set(self, V::o, Get(self, V::o) + Val(kPulse));
  if (gm::Truth(Get(self, V::des))) {
    gm::Set(self, vimage_alpha, gm::Get(self, vimage_alpha) - Val(kFadeOut));
    // From full opacity the fifth step ends the arrow. Rounding can leave a tiny remainder above
    // 0, hence the margin of 0.05.
    if (gm::Lt(gm::Get(self, vimage_alpha), 0.05)) instance_destroy(self, other);
  } else {
    // From 0 the seventh step would reach 1.05, so the value is capped at 1.
    gm::Set(self, vimage_alpha, min_(self, other, {1, gm::Get(self, vimage_alpha) + Val(kFadeIn)}));
  }
}

void ksc_Object_tutclick_Create_0(CInstance* self, CInstance*) {
  gm::Set(self, vimage_speed, 0.2);
  Set(self, V::o, 0);
}

void ksc_Object_tutclick_Step_0(CInstance* self, CInstance* other) {
  // The moves add up, so the marker swings about 5 pixels to the right (0.5 * 2 / 0.2) and back.
  gm::Set(self, vx, gm::Get(self, vx) + Val(0.5) * sin_(self, other, {Get(self, V::o)}));
  Set(self, V::o, Get(self, V::o) + Val(0.2));
}

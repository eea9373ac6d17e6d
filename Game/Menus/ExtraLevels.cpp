// The special-level button (spe1btn): the selection screen makes one or two once the player has earned
// them and tells each its level number, its room and whether it is completed; a button shows on the
// selection's first page only and enters its level when pressed. The level scroller (tempRL): each press
// scrolls the level world by 80 pixels, 8 a step; no room of the game places one.
#include "Game/Menus/Menus_Internal.h"

SValue* ksc_Script_ShiftLevel(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_IsVALL(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn draw_self{"draw_self"};
const gm::Var vvisible{"visible"};
const gm::Var vroom{"room"};

constexpr double font2 = 3;
constexpr double kScrollStep = 8;
constexpr double kScrollPerPress = 80;

}  // namespace

void ksc_Object_spe1btn_Create_0(CInstance* self, CInstance*) {
  gm::Set(self, vimage_speed, 0);
  Set(self, V::co, 0);
}

void ksc_Object_spe1btn_Step_0(CInstance* self, CInstance*) {
  gm::Set(self, vvisible, gm::Eq(gm::GetOf(mobj::title, V::page), 1) ? 1 : 0);
}

void ksc_Object_spe1btn_Mouse_4(CInstance* self, CInstance*) {
  if (!gm::Truth(gm::Get(self, vvisible))) return;
  gm::SetGlobal(G::ntest, Get(self, V::lvl));
  gm::Set(self, vroom, Get(self, V::rm));
}

void ksc_Object_spe1btn_Draw_0(CInstance* self, CInstance* other) {
  draw_self(self, other);
  draw_set_font(self, other, {font2});
  draw_set_color(self, other, {c_blue});
  Val lvl = Get(self, V::lvl);
  double d = gm::Gt(lvl, 9) ? 8 : 0;
  Val text = string_(self, other, {lvl}) + Val(gm::Truth(Get(self, V::co)) ? "+" : "");
  draw_text(self, other, {gm::Get(self, vx) - Val(15 + d), gm::Get(self, vy) - Val(9), text});
}

void ksc_Object_tempRL_Create_0(CInstance* self, CInstance*) {
  gm::Set(self, vimage_speed, 0);
  Set(self, V::shift, 0);
}

void ksc_Object_tempRL_Step_0(CInstance* self, CInstance* other) {
  if (gm::Gt(Get(self, V::shift), 0)) {
    Set(self, V::shift, Get(self, V::shift) - Val(kScrollStep));
    gm::CallScript(ksc_Script_ShiftLevel, self, other, {kScrollStep});
  }
  bool whole = gm::Truth(gm::CallScript(ksc_Script_IsVALL, self, other));
  gm::Set(self, vvisible, whole ? 0 : 1);
}

void ksc_Object_tempRL_Mouse_4(CInstance* self, CInstance*) {
  if (!gm::Truth(gm::Get(self, vvisible))) return;
  Set(self, V::shift, Get(self, V::shift) + Val(kScrollPerPress));
}

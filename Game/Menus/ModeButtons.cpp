// The mode buttons (bbox) choose the game mode 0, 1 or 2 and store it in the player's file; the hints
// button (bbox2) switches the hints on mouse-over and stores that. Both are check boxes with a caption.
#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {


void createBox(CInstance* self) {
  Set(self, V::n, 0);
  Set(self, V::C, 0);
  gm::Set(self, vimage_speed, 0);
}

void setColours(CInstance* self, CInstance* other) {
  Set(self, V::u, merge_color(self, other, {c_lime, c_teal, 0.5}), 0);
  Set(self, V::u, c_teal, 1);
  Set(self, V::u, merge_color(self, other, {c_blue, c_navy, 0.5}), 2);
}

// The element of a three-entry table for a mode; a mode outside 0 to 2 shows the first entry.
Val entry(CInstance* self, V slot, const Val& mode) {
  double m = mode.Real();
  return Get(self, slot, isMode(m) ? static_cast<int32_t>(m) : 0);
}

void drawBox(CInstance* self, CInstance* other, const Val& mode, const Val& caption) {
  double m = isMode(mode.Real()) ? mode.Real() : 0;
  draw_sprite(self, other, {s_bbox, Val(2 * m) + Get(self, V::C), gm::Get(self, vx), gm::Get(self, vy)});
  draw_set_font(self, other, {font0});
  draw_set_color(self, other, {entry(self, V::u, mode)});
  draw_text(self, other, {gm::Get(self, vx) + Val(32), gm::Get(self, vy) + Val(4), caption});
}

}  // namespace

void ksc_Object_bbox_Create_0(CInstance* self, CInstance* other) {
  createBox(self);
  Set(self, V::s, "EPISODE 1", 0);
  Set(self, V::s, "EPISODE 2", 1);
  Set(self, V::s, "EPISODE 3", 2);
  gm::Set(self, valarm, 1, 1);
  setColours(self, other);
}

void ksc_Object_bbox_Alarm_1(CInstance* self, CInstance*) {
  if (gm::Eq(Get(self, V::n), gm::Global(G::x3))) Set(self, V::C, 1);
}

void ksc_Object_bbox_Mouse_4(CInstance* self, CInstance* other) {
  if (gm::Truth(Get(self, V::C))) return;
  gm::With(mobj::bbox, self, other, [&] { Set(self, V::C, 0); });
  Set(self, V::C, 1);
  gm::SetGlobal(G::x3, Get(self, V::n));
  writePlayerKey(self, other, "game", "mode", gm::Global(G::x3));
  gm::With(mobj::testn, self, other, [&] { gm::Set(self, valarm, 1, 1); });
}

void ksc_Object_bbox_Draw_0(CInstance* self, CInstance* other) {
  drawBox(self, other, Get(self, V::n), entry(self, V::s, Get(self, V::n)));
}

void ksc_Object_bbox2_Create_0(CInstance* self, CInstance* other) {
  createBox(self);
  Set(self, V::s, "Show hints on mouseover");
  gm::Set(self, valarm, 1, 1);
  setColours(self, other);
}

void ksc_Object_bbox2_Alarm_1(CInstance* self, CInstance*) { Set(self, V::C, gm::Global(G::HINTS)); }

void ksc_Object_bbox2_Mouse_4(CInstance* self, CInstance* other) {
  Set(self, V::C, gm::Truth(Get(self, V::C)) ? 0 : 1);
  gm::SetGlobal(G::HINTS, Get(self, V::C));
  writePlayerKey(self, other, "game", "hints", Get(self, V::C));
}

void ksc_Object_bbox2_Draw_0(CInstance* self, CInstance* other) {
  drawBox(self, other, gm::Global(G::x3), Get(self, V::s));
}

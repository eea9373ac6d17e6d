// A level entry of a list of test levels (testn): "TEST " and its number, then the player's best time
// in the current mode. It hides itself beyond the levels of the mode, greys itself out while the level
// is locked (more than one beyond the highest completed one) and enters the level's room when pressed.
// No room of the game places one; a room may.
#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn room_exists{"room_exists"};
const gm::Var vvisible{"visible"};
const gm::Var vroom{"room"};

constexpr double font2 = 3;
constexpr double c_darkGrey = 4210752;
constexpr double r_title = 0;

// The level rooms of each mode, from level 1. Levels 8 to 12 of mode 0 and 5 and 6 of mode 1 have no
// room: their table entries stay 0.
constexpr int32_t kMode0[] = {4, 5, 6, 7, 8, 9, 10};
constexpr int32_t kMode1[] = {11, 12, 13, 14};
constexpr int32_t kMode2[] = {15, 16};
constexpr int32_t kLevels[] = {12, 6, 2};

// The mode as the entries read it: only 0, 1 and 2 name a mode; anything else reads as mode 0.
int32_t mode() {
  double m = gm::Global(G::x3).Real();
  return isMode(m) ? static_cast<int32_t>(m) : 0;
}

const char* modeSection(int32_t m) { return m == 1 ? "nand" : m == 2 ? "nor" : "normal"; }

Val highestCompleted(int32_t m) {
  return gm::Global(m == 1 ? G::compl_nand : m == 2 ? G::compl_nor : G::compl_);
}

template <size_t N>
void setRow(CInstance* self, int32_t m, const int32_t (&rooms)[N], int32_t length) {
  for (int32_t k = 1; k <= length; ++k) {
    double room = k <= static_cast<int32_t>(N) ? rooms[k - 1] : r_title;
    Set(self, V::lv, room, m * 32000 + k);
  }
}

}  // namespace

void ksc_Object_testn_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::n, 0);
  Set(self, V::V_, 0);
  Set(self, V::u, merge_color(self, other, {c_lime, c_teal, 0.5}), 0);
  Set(self, V::u, c_aqua, 1);
  Set(self, V::u, c_blue, 2);
  Set(self, V::A, 1);
  gm::Set(self, valarm, 1, 1);
  Set(self, V::c, "");
  for (int32_t m = 0; m < 3; ++m) Set(self, V::nl, kLevels[m], m);
  setRow(self, 0, kMode0, kLevels[0]);
  setRow(self, 1, kMode1, kLevels[1]);
  setRow(self, 2, kMode2, kLevels[2]);
}

// Reads the level's best time in the current mode. A mode without a stored time leaves the text empty,
// so that the time of another mode never shows under this one.
void ksc_Object_testn_Alarm_1(CInstance* self, CInstance* other) {
  ini_open(self, other, {kPlayerFile});
  Val key = Val("time") + string_(self, other, {Get(self, V::n)});
  Val t = ini_read_real(self, other, {modeSection(mode()), key, -1});
  ini_close(self, other);
  if (gm::Ge(t, 0)) {
    Set(self, V::c, Val(" [") + string_(self, other, {t}) + Val("s]"));
  } else {
    Set(self, V::c, "");
  }
}

void ksc_Object_testn_Step_0(CInstance* self, CInstance*) {
  int32_t m = mode();
  Val n = Get(self, V::n);
  gm::Set(self, vvisible, gm::Le(n, Get(self, V::nl, m)) ? 1 : 0);
  Set(self, V::A, gm::Le(n, highestCompleted(m) + Val(1)) ? 1 : 0);
}

// Enters the level while the entry is shown and unlocked. An entry whose table holds no level room
// (the levels of a mode that have none, or a number outside the table) leads nowhere: a press on it
// changes nothing rather than leaving for the title screen.
void ksc_Object_testn_Mouse_4(CInstance* self, CInstance* other) {
  if (!gm::Truth(gm::Get(self, vvisible)) || !gm::Truth(Get(self, V::A))) return;
  Val n = Get(self, V::n);
  if (n.IsString() || n.Real() < 0 || n.Real() > kLevels[mode()]) return;
  Val room = Get(self, V::lv, mode() * 32000 + n.Int());
  if (gm::Eq(room, r_title) || !gm::Truth(room_exists(self, other, {room}))) return;
  gm::SetGlobal(G::ntest, n);
  gm::Set(self, vroom, room);
}

void ksc_Object_testn_Mouse_10(CInstance* self, CInstance*) { Set(self, V::V_, 1); }

void ksc_Object_testn_Mouse_11(CInstance* self, CInstance*) { Set(self, V::V_, 0); }

void ksc_Object_testn_Draw_0(CInstance* self, CInstance* other) {
  draw_set_font(self, other, {font2});
  if (gm::Truth(Get(self, V::A))) {
    Val over = Get(self, V::V_) * Val(0.5);
    draw_set_color(self, other, {merge_color(self, other, {Get(self, V::u, mode()), c_white, over})});
  } else {
    draw_set_color(self, other, {c_darkGrey});
  }
  Val x = gm::Get(self, vx), y = gm::Get(self, vy);
  draw_text(self, other, {x + Val(2), y + Val(5), Val("TEST ") + string_(self, other, {Get(self, V::n)})});
  draw_set_font(self, other, {font0});
  draw_text(self, other, {x + Val(92), y + Val(6), Get(self, V::c)});
}

// The level editor of r_editor: the controller `editor` (level number, folder, level type, the first
// steps that swallow input, the window fit), the board `ebgr` (pointer cell, painting and erasing with
// the palette's piece) and the pieces that stand on walls.
#include <cmath>

#include "Game/Circuit/Circuit.h"
#include "Game/LevelData/LevelData_Internal.h"

using namespace leveldata;
using gm::Get;
using gm::Set;

namespace {

constexpr double kDefRatio = 1.85185185185185;
constexpr int32_t e_wallp = 103;

const gm::Var valarm{"alarm"};
const gm::Var vroom{"room"};
const gm::Var vimage_speed{"image_speed"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_wport{"view_wport"};
const gm::Var vview_hport{"view_hport"};
const gm::Var vview_visible{"view_visible"};
const gm::Var vos_type{"os_type"};

const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};
const gm::BuiltIn io_clear{"io_clear"};
const gm::BuiltIn ini_open{"ini_open"};
const gm::BuiltIn ini_read_real{"ini_read_real"};
const gm::BuiltIn ini_read_string{"ini_read_string"};
const gm::BuiltIn ini_close{"ini_close"};
const gm::BuiltIn instance_position{"instance_position"};
const gm::BuiltIn mouse_check_button{"mouse_check_button"};
const gm::BuiltIn mouse_check_button_pressed{"mouse_check_button_pressed"};
const gm::BuiltIn keyboard_check{"keyboard_check"};

Val editorVar(V slot) { return gm::GetOf(ob::editor, slot); }

// Paint or erase with a button: pressed this step, or held while "Cont" is on or Shift is held.
bool acting(CInstance* self, CInstance* other, int32_t button) {
  // A press acts once whatever the setting; the held button below acts again on each step.
  if (gm::Truth(mouse_check_button_pressed(self, other, {button}))) return true;
  // The setting comes from the ini file as a real number and is cut to a whole one, so 0.5 counts
  // as off.
  bool cont = std::trunc(Get(self, V::cont).Real()) > 0 || gm::Truth(keyboard_check(self, other, {16}));
  return cont && gm::Truth(mouse_check_button(self, other, {button}));
}

int32_t objectOf(const Val& id) {
  // GameMaker numbers instances from 100000 up; smaller values are object numbers or special ones
  // such as noone. They give -1 here.
  CInstance* i = id.Real() >= 100000 ? gm::Find(id.Int()) : nullptr;
  return i ? gm::ObjectOf(i) : -1;
}

// A collision event repeats on each step while the two overlap, so a piece moves up 8 at a time
// until it is clear of the wall.
void standUp(CInstance* self) { Set(self, vy, Get(self, vy) - Val(8)); }

}  // namespace

void ksc_Object_editor_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
  Set(self, valarm, 2, 5);
  Set(self, V::aspect_ratio, gm::Eq(Get(self, V::_h), 0) ? Val(0) : Get(self, V::_w) / Get(self, V::_h));
  Set(self, V::def_ratio, kDefRatio);
  // While wait is 1 the board's Step_0 clears the input and paints nothing. Alarm_10 ends this
  // after 8 steps, so a click that led into the room does not paint a cell.
  Set(self, V::wait, 1);
  Set(self, valarm, 8, 10);
  io_clear(self, other);
  Set(self, V::bu, 15);
  Set(self, V::T, 0);
  Set(self, V::N, 7);
  ini_open(self, other, {"localedit.ini"});
  // erun sets num before a test run, so coming back from one opens the same level again. With num
  // at 0 the editor starts at level 1 and forgets which level was tested last.
  if (gm::Truth(gm::Global(G::num))) {
    Set(self, V::level, gm::Global(G::num));
    Set(self, V::folder, gm::Global(G::folder_to_load));
  } else {
    Set(self, V::level, 1);
    Set(self, V::folder, ini_read_string(self, other, {"FOLDERS", "cur", "LEVELS"}));
    gm::SetGlobal(G::level_prev, 0);
    gm::SetGlobal(G::cen, 0);
  }
  Set(self, V::folder, "LEVELS");
  // How many levels the list offers. eloadl makes one button for each and one more for a new
  // level.
  Set(self, V::number, ini_read_real(self, other, {"LEVELS", "number", 0}));
  ini_close(self, other);
  Set(self, V::nc, 0);
  Set(self, V::type, 0);
  Set(self, V::rob, 0);
  // Alarm_0 works out N and rob from type one step later, so the N set above holds only until
  // then.
  Set(self, valarm, 1, 0);
  Set(self, V::M, 6);
  // The type list breaks its row after RT types: 7 in the first row and the other 12 of ALL in the
  // second.
  Set(self, V::RT, 7);
  Set(self, V::ALL, 19);
}

void ksc_Object_editor_Alarm_0(CInstance* self, CInstance*) {
  Val type = Get(self, V::type);
  // With RT at 7, types 4 and 11 get 12 and the rest 6.
  Set(self, V::N, gm::Eq(type, 4) || gm::Eq(type, Get(self, V::RT) + Val(4)) ? 12 : 6);
  // Types from RT on set rob, which makes the board's Step_0 place other pieces for items 2 and 3
  // and none for item 5.
  Set(self, V::rob, gm::Ge(type, Get(self, V::RT)) ? 1 : 0);
}

void ksc_Object_editor_Alarm_10(CInstance* self, CInstance*) { Set(self, V::wait, 0); }

void ksc_Object_editor_Step_0(CInstance* self, CInstance* other) {
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  if (gm::Ne(Get(self, V::_w), Get(self, V::_pw)) || gm::Ne(Get(self, V::_h), Get(self, V::_ph))) Set(self, valarm, 1, 5);
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
}

void ksc_Object_editor_Alarm_5(CInstance* self, CInstance*) {
  // Height 0 leaves the view as it was; Step_0 sets this alarm again once the size changes.
  if (gm::Eq(Get(self, V::_h), 0)) return;
  Val aspect = Get(self, V::_w) / Get(self, V::_h);
  Set(self, V::aspect_ratio, aspect);
  Val height(432);
  // A window wider than def_ratio keeps the height of 432 and shows more at the sides. At 1000 by
  // 500 the aspect is 2, the width 864 and the view's x (800 - 864) / 2 = -32.
  if (gm::Lt(aspect, Get(self, V::def_ratio))) height = Val(432) / (aspect / Get(self, V::def_ratio));
  Set(self, vview_hview, height, 0);
  Set(self, vview_hport, height, 0);
  Set(self, vview_wview, height * aspect, 0);
  Set(self, vview_wport, Get(self, vview_wview, 0), 0);
  Set(self, vview_xview, (Val(800) - Get(self, vview_wview, 0)) * Val(0.5), 0);
}

void ksc_Object_editor_Other_62(CInstance*, CInstance*) {}

void ksc_Object_editor_KeyPress_27(CInstance* self, CInstance*) { Set(self, vroom, r_title); }

void ksc_Object_ebgr_Create_0(CInstance* self, CInstance* other) {
  // The board is w cells wide and bu cells high, each c pixels square: 29 * 16 = 464 by 15 * 16 =
  // 240.
  Set(self, V::w, 29);
  Set(self, V::bu, 15);
  Set(self, V::c, 16);
  Set(self, V::mx, -1);
  Set(self, V::my, -1);
  Set(self, V::o, ob::e_wall);
  ini_open(self, other, {"localedit.ini"});
  // Without a stored setting, holding the button goes on painting.
  Set(self, V::cont, ini_read_real(self, other, {"[MAIN]", "cont", 1}));
  ini_close(self, other);
  Set(self, V::ddraw, 0);
  Set(self, V::mult, 0);
  if (gm::Eq(Get(self, vos_type), 4)) Set(self, V::ddraw, 1);
}

void ksc_Object_ebgr_Step_0(CInstance* self, CInstance* other) {
  // View 1 shows only while view 0 is at the top. Opening the level list moves view 0 to -500 and
  // so hides it.
  bool zoom = gm::Eq(Get(self, vview_yview, 0), 0) && gm::Eq(Get(self, V::ddraw), 1);
  Set(self, vview_visible, zoom ? 1 : 0, 1);
  Val mx = gm::CallScript(ksc_Script_mousex, self, other), my = gm::CallScript(ksc_Script_mousey, self, other);
  Val x = Get(self, vx), y = Get(self, vy), c = Get(self, V::c);
  if (gm::Le(x, mx) && gm::Le(mx, x + Get(self, V::w) * c) && gm::Le(y, my) && gm::Lt(my, y + Get(self, V::bu) * c)) {
    // The cell is named by its top left corner, rounded to the room's grid and not to the board's
    // corner. A pointer at x 100 gives floor(100 / 16) * 16 = 96.
    Set(self, V::mx, Val(std::floor(mx.Real() / c.Real())) * c);
    Set(self, V::my, Val(std::floor(my.Real() / c.Real())) * c);
  } else {
    Set(self, V::mx, -1);
    Set(self, V::my, -1);
  }
  // The pointer cell above is kept up to date even while input is swallowed or a list is open;
  // only painting stops.
  if (gm::Truth(editorVar(V::wait))) {
    io_clear(self, other);
    return;
  }
  if (gm::Truth(editorVar(V::nc))) return;
  int32_t item = editorVar(V::T).Int();
  // Item 1 is the eraser and has no object, so it leaves o as it was and is dealt with further
  // down.
  static const int32_t kItemObject[6] = {ob::e_wall, -1, ob::e_rob, ob::e_flag, ob::e_water, ob::e_spdbon};
  if (item >= 0 && item <= 5 && item != 1) Set(self, V::o, kItemObject[item]);
  if (item >= 6 && item <= 11) Set(self, V::o, ob::e_color);
  // This must follow the table above, as it replaces what the table chose.
  if (gm::Eq(editorVar(V::rob), 1)) {
    if (item == 2) Set(self, V::o, ob::e_chap);
    if (item == 3) Set(self, V::o, ob::e_bon);
    if (item == 5) return;
  }
  // GameMaker takes only values above 0.5 as true, so the -1 of a pointer off the board ends the
  // step here.
  if (!gm::Truth(Get(self, V::mx)) || !gm::Truth(Get(self, V::my))) return;
  Val cx = Get(self, V::mx) + c * Val(0.5), cy = Get(self, V::my) + c * Val(0.5);
  // The middle of the cell is tested, not its corner, where a neighbour could be hit. A cell with
  // an e_wallp can be neither painted nor erased.
  if (gm::Ne(instance_position(self, other, {cx, cy, e_wallp}), kNoone)) return;
  Val piece = instance_position(self, other, {cx, cy, ob::editorpar});
  bool isPiece = gm::Ne(piece, kNoone);
  // Erasing is tested first, so it wins when both buttons are down.
  if (acting(self, other, 2) && isPiece) {
    gm::With(piece, self, other, [&] { instance_destroy(self, other); });
    // Each place in this event that adds or removes a piece sets cen to 0, and a new one has to do
    // the same.
    gm::SetGlobal(G::cen, 0);
    return;
  }
  if (!acting(self, other, 1)) return;
  if (item == 1) {
    if (isPiece) {
      gm::With(piece, self, other, [&] { instance_destroy(self, other); });
      gm::SetGlobal(G::cen, 0);
    }
    return;
  }
  int32_t o = Get(self, V::o).Int();
  if (isPiece) {
    int32_t k = objectOf(piece);
    // Two pieces share a cell only when exactly one is an e_color and neither is a wall: a robot
    // may go on a color, water on a flag may not. This also keeps a held button from stacking the
    // same piece on each step.
    if (k == ob::e_wall || o == ob::e_wall || (k == ob::e_color) == (o == ob::e_color)) return;
  }
  if (!gm::Truth(Get(self, V::mult))) {
    // While mult is 0 there is one robot, one flag and one chap at most. The old one has to go
    // before the new one is made, or destroyAll would take both.
    if (o == ob::e_rob) destroyAll(ob::e_rob, self, other);
    else if (o == ob::e_flag) destroyAll(ob::e_flag, self, other);
    else if (o == ob::e_chap) destroyAll(ob::e_chap, self, other);
  }
  Val made = instance_create(self, other, {Get(self, V::mx), Get(self, V::my), o});
  // Items 6 to 11 are the six colors, kept as the picture number: item 8 gives picture 2.
  if (o == ob::e_color) gm::SetOf(made, vimage_index, editorVar(V::T) - Val(6));
  gm::SetGlobal(G::cen, 0);
}

// The picture number carries the color here, so the animation must stand still or the color would
// change.
void ksc_Object_e_color_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, 0); }
void ksc_Object_e_spdbon_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, 0); }
void ksc_Object_e_rob_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, 0); }
void ksc_Object_e_chap_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, 0); }
void ksc_Object_e_flag_Create_0(CInstance* self, CInstance*) {
  Set(self, vimage_speed, 0);
  Set(self, vimage_index, 9);
}
void ksc_Object_e_rob_Collision_105(CInstance* self, CInstance*) { standUp(self); }
void ksc_Object_e_rob_Collision_103(CInstance* self, CInstance*) { standUp(self); }
void ksc_Object_e_chap_Collision_105(CInstance* self, CInstance*) { standUp(self); }
void ksc_Object_e_chap_Collision_103(CInstance* self, CInstance*) { standUp(self); }
void ksc_Object_e_flag_Collision_105(CInstance* self, CInstance*) { standUp(self); }
void ksc_Object_e_flag_Collision_103(CInstance* self, CInstance*) { standUp(self); }

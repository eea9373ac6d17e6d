// The level controller cnt: the level's start (the board and, in the generated rooms, the level), the
// window watch that re-lays the views, the head-up display (view frames, frame rate, fuel gauge), the
// restart after "Paste scheme:", and the keys for screenshot, copy, paste and leaving the level.
#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::Truth;

namespace {

// Sets up a played level and then serves it through GameMaker events. Create leaves at once in a
// menu room; elsewhere it loads the level if the room is a generated one, builds the board and
// starts alarms 0 and 5. The step events compare the window size with the last one and count down
// stopshift, and Draw picks its parts by the view being drawn. The key events pass their work on,
// to user events of the same instance or to the script that leaves the level.
const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};
const gm::BuiltIn draw_set_colour{"draw_set_colour"};
const gm::BuiltIn draw_set_font{"draw_set_font"};
const gm::BuiltIn draw_rectangle{"draw_rectangle"};
const gm::BuiltIn draw_text{"draw_text"};
const gm::BuiltIn merge_color{"merge_color"};
const gm::BuiltIn get_save_filename{"get_save_filename"};
const gm::BuiltIn screen_save{"screen_save"};
const gm::BuiltIn keyboard_check{"keyboard_check"};
const gm::Var vos_browser{"os_browser"};
const gm::Var vview_current{"view_current"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vfps{"fps"};

// GameMaker colours are 0xBBGGRR, with blue in the high byte: 0xFFFF00 is full blue and green,
// hence cyan, and 0x40A0FF is full red with some green, hence orange.
constexpr double kWhite = 0xFFFFFF;
constexpr double kCyan = 0xFFFF00;
constexpr double kRed = 255;
constexpr double kDarkGrey = 0x404040;
constexpr double kDarkBlue = 0x800000;
constexpr double kOrange = 0x40A0FF;
constexpr double kFont0 = 0;
constexpr double kFont3 = 4;
constexpr int32_t kCtrl = 17;

// Create uses this as its gate: a room listed here gets neither a board nor alarms. A new room
// without a circuit has to be added, or Create would build a board in it.
bool isMenuRoom(const Val& room) {
  for (int32_t r : {room::r_title, room::r_vaultlets, room::r_editor, room::r_ulevels, room::r_completion})
    if (gm::Eq(room, r)) return true;
  return false;
}

void rect(CInstance* self, CInstance* other, const Val& x1, const Val& y1, const Val& x2, const Val& y2, bool outline) {
  draw_rectangle(self, other, {x1, y1, x2, y2, Val(outline ? 1 : 0)});
}

// Two outlines, one inside the other, make a frame two pixels thick. For a view at (0, 0) of 800 x
// 432 and b = 0, the outer runs from (0, 0) to (798, 430) and the inner from (1, 1) to (797, 429).
// b moves both right and down.
void drawViewFrame(CInstance* self, CInstance* other, int32_t view, double b) {
  draw_set_colour(self, other, {Val(view == 1 ? kWhite : kCyan)});
  Val vx = Get(self, vview_xview, view), vy = Get(self, vview_yview, view);
  Val vw = Get(self, vview_wview, view), vh = Get(self, vview_hview, view);
  Val B(b);
  rect(self, other, vx + B, vy + B, vx + vw - Val(2) + B, vy + vh - Val(2) + B, true);
  rect(self, other, vx + Val(1) + B, vy + Val(1) + B, vx + vw - Val(3) + B, vy + vh - Val(3) + B, true);
}

void drawFrameRate(CInstance* self, CInstance* other) {
  draw_set_font(self, other, {Val(kFont3)});
  draw_set_colour(self, other, {Val(kWhite)});
  Val text = string(self, other, {Get(self, vfps)});
  // istime counts draws: a value of 60 shows the loading text 60 times and then rests at 0.
  if (Truth(Get(self, V::istime))) {
    Set(self, V::istime, Get(self, V::istime) - Val(1));
    text = text + Val(" || loading: ") + string(self, other, {Get(self, V::isval)});
  }
  // Below the tool bar's labels ("Remove tool", the gate's name), which stand at the frame's y + 75 while
  // the board is large, and above the board's port.
  draw_text(self, other, {Get(self, vview_xview, 0) + Val(65), Get(self, vview_yview, 0) + Val(112), text});
}

void drawFuelGauge(CInstance* self, CInstance* other) {
  Val fuel = GetOf(obj::man, V::fuel);
  // With fuel at 100 and no chap the gauge stays hidden; a chap brings it up even when the fuel is
  // full.
  if (!gm::Lt(fuel, Val(100)) && !exists(self, other, o::chap)) return;
  // hy lies 22 above the view's top, so the offsets of 22 below land on the top edge itself.
  Val hx = Get(self, vview_xview, 1) + Val(49), hy = Get(self, vview_yview, 1) - Val(22);
  draw_set_colour(self, other, {Val(kWhite)});
  rect(self, other, hx - Val(48), hy + Val(22), hx + Val(102), hy + Val(40), false);
  Val shade = merge_color(self, other, {Val(kDarkGrey), Val(kDarkBlue), Val(0.25)});
  draw_set_colour(self, other, {shade});
  rect(self, other, hx, hy + Val(24), hx + Val(100), hy + Val(38), false);
  draw_set_font(self, other, {Val(kFont0)});
  draw_text(self, other, {hx - Val(44), hy + Val(22), Val("FUEL")});
  draw_set_colour(self, other, {Val(kRed)});
  // The same word one pixel up and left, so the white one shows as its edge.
  draw_text(self, other, {hx - Val(45), hy + Val(21), Val("FUEL")});
  // One pixel per unit: fuel 40 fills hx to hx + 40 of the 100 wide trough. The test keeps an
  // empty tank from drawing a sliver.
  if (gm::Gt(fuel, Val(0))) rect(self, other, hx, hy + Val(24), hx + fuel, hy + Val(38), false);
  if (instance_number(self, other, {o::chap}).Real() < 2) return;
  gm::With(o::chap, self, other, [&] {
    draw_set_colour(self, other, {merge_color(self, other, {Val(kRed), Val(kOrange), Val(0.5)})});
    // The bar is centred on x + 15 and shrinks from both ends: fuel 100 gives f = 20 and a bar
    // from x - 5 to x + 35, fuel 50 gives x + 5 to x + 25.
    Val x = Get(self, vx), y = Get(self, vy), f = Get(self, V::fuel) / Val(5);
    rect(self, other, x - f + Val(15), y - Val(4), x + f + Val(15), y, false);
  });
}

}  // namespace

void ksc_Object_cnt_Create_0(CInstance* self, CInstance* other) {
  Val here = Get(self, vroom);
  if (isMenuRoom(here)) return;
  gm::SetGlobal(G::IDP, Val(1));
  gm::SetGlobal(G::sg, Val(1));
  if (gm::Eq(here, room::ep_ed)) gm::CallScript(ksc_Script_begin_ep_load, self, other);
  if (gm::Eq(here, room::ep_usr)) gm::CallScript(ksc_Script_begin_usr_load, self, other);
  gm::CallScript(ksc_Script_CrtAll, self, other);
  setAlarm(self, 0, 1);
  Set(self, V::view_w, Val(800));
  Set(self, V::view_h, Val(432));
  Set(self, V::shift, Val(0));
  Set(self, V::stopshift, Val(0));
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  // The previous size starts equal to the current one, so the first step need not see a change;
  // alarm 5 is set below for the first layout.
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
  setAlarm(self, 5, 1);
  Set(self, V::aspect_ratio, Get(self, V::_w) / Get(self, V::_h));
  // This is 800 / 432, the ratio of view_w to view_h above, so the three have to change together.
  Set(self, V::def_ratio, Val(1.85185185185185));
  Set(self, V::b64, Val(0));
  Set(self, V::zenc, Val(""));
  Set(self, V::msg, Val(-1), 0);
  Set(self, V::msg, Val(-1), 1);
  Set(self, V::istime, Val(0));
}

void ksc_Object_cnt_Step_0(CInstance* self, CInstance* other) {
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  // Width and height are tested apart, so a change in one is enough. The previous size is updated
  // after this test, or no change would ever be seen.
  if (gm::Ne(Get(self, V::_pw), Get(self, V::_w)) || gm::Ne(Get(self, V::_ph), Get(self, V::_h))) setAlarm(self, 5, 1);
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
}

// stopshift falls by one per step down to 0, but holds its value while a gate has T set, so a drag
// does not use up the wait.
void ksc_Object_cnt_Step_2(CInstance* self, CInstance* other) {
  bool dragging = false;
  gm::With(obj::GATE_P, self, other, [&] {
    dragging = Truth(Get(self, V::T));
    return !dragging;
  });
  if (dragging) return;
  if (Truth(Get(self, V::stopshift))) Set(self, V::stopshift, Get(self, V::stopshift) - Val(1));
}

void ksc_Object_cnt_Alarm_6(CInstance* self, CInstance* other) {
  gm::SetGlobal(G::sg, Val(1));
  gm::SetGlobal(G::IDP, Val(1));
  room_restart(self, other);
}

void ksc_Object_cnt_Draw_0(CInstance* self, CInstance* other) {
  // os_browser is -1 outside a browser; inside one the frames move by one pixel.
  double b = gm::Ne(Get(self, vos_browser), Val(-1)) ? 1 : 0;
  // Draw runs once for each visible view, so without these tests every part would appear in all of
  // them.
  Val view = Get(self, vview_current);
  if (gm::Eq(view, 1)) drawViewFrame(self, other, 1, b);
  if (gm::Eq(view, 2)) drawViewFrame(self, other, 2, b);
  if (gm::Global(G::is_fps).Int() >= 1 && gm::Eq(view, 0)) drawFrameRate(self, other);
  if (gm::Eq(view, 1) && exists(self, other, obj::man)) drawFuelGauge(self, other);
}

// Key 119 is F8. A cancelled dialog gives an empty name, and then nothing is saved.
void ksc_Object_cnt_KeyPress_119(CInstance* self, CInstance* other) {
  Val file = get_save_filename(self, other, {Val("screenshot|*.png"), Val("")});
  if (file.IsString() && !file.Text().empty()) screen_save(self, other, {file});
}

// Ctrl+V. User event 0 is Other_10, so 12 runs ksc_Object_cnt_Other_22.
void ksc_Object_cnt_KeyPress_86(CInstance* self, CInstance* other) {
  if (Truth(keyboard_check(self, other, {Val(kCtrl)}))) event_user(self, other, {12});
}

// Ctrl+C, which by the same count runs ksc_Object_cnt_Other_21.
void ksc_Object_cnt_KeyPress_67(CInstance* self, CInstance* other) {
  if (Truth(keyboard_check(self, other, {Val(kCtrl)}))) event_user(self, other, {11});
}

// Escape, like Backspace below, leaves through the script that first has the circuit saved by user
// event 0.
void ksc_Object_cnt_KeyPress_27(CInstance* self, CInstance* other) { gm::CallScript(ksc_Script__toback, self, other); }

void ksc_Object_cnt_KeyPress_8(CInstance* self, CInstance* other) { gm::CallScript(ksc_Script__toback, self, other); }

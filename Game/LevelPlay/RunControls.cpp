// The run controls: the run button Go, the slow-motion button TGo, the copy and paste button copcop with
// its two pop-ups, the stop pop-up gsStop, the zoom-out button GoAll, and the run reset that puts the
// level back into its start state after every run.
#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

// Starts, stops, slows and rewinds a run, using the sign of the timer's time as the shared state:
// positive is running, negative is stopped. No handler writes time here; presses go through
// toggleRun to the timer's user event 10, and the buttons read the sign again in their step events
// to pick an image. Pop-ups turn a press into a short alarm and act when it fires. GoAll's
// widening is held in sv and its way back in sb, which Reset raises when the run is rewound.
const gm::BuiltIn mouse_check_button{"mouse_check_button"};
const gm::BuiltIn lerp{"lerp"};
// The constant vspeed names the built-in speed, the total motion, while vvspeed below names the
// vertical part. Mixing them up would leave sideways motion untouched in Reset.
const gm::Var vspeed{"speed"};
const gm::Var vdirection{"direction"};
const gm::Var vgravity{"gravity"};
const gm::Var vvspeed{"vspeed"};
const gm::Var vfriction{"friction"};
const gm::Var vbbox_left{"bbox_left"};
const gm::Var vbbox_right{"bbox_right"};
const gm::Var vbbox_top{"bbox_top"};
const gm::Var vbbox_bottom{"bbox_bottom"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
constexpr int32_t copcop = 50;
constexpr double mb_left = 1;

bool running() { return gm::Gt(GetOf(obj::timer, V::time), Val(0)); }
// A time of exactly 0 is neither running nor stopped, so !running() cannot replace this test.
bool stopped() { return gm::Lt(GetOf(obj::timer, V::time), Val(0)); }
void toggleRun(CInstance* self, CInstance* other) { userEvent(obj::timer, 10, self, other); }
bool levelLarge(CInstance* self, CInstance* other) { return Truth(gm::CallScript(ksc_Script_Vlevel, self, other)); }
// A button takes presses only while it is fully opaque and visible.
bool live(CInstance* self) { return !gm::Lt(Get(self, vimage_alpha), Val(1)) && Truth(Get(self, vvisible)); }

}  // namespace

void ksc_Object_Go_Create_0(CInstance* self, CInstance*) {
  Set(self, vimage_speed, Val(0));
  // At 0.2 the button fails live() and ignores presses; Enlarge raises the alpha to 1 on a zoom's
  // last frame.
  Set(self, vimage_alpha, Val(0.2));
}

void ksc_Object_Go_Step_0(CInstance* self, CInstance*) { Set(self, vimage_index, Val(running() ? 1 : 0)); }

// With the board large, a press first sends both views into a zoom, then toggles the run at once
// without waiting for its end. Enlarge keeps the alpha at 0.2 meanwhile, so live() refuses further
// presses until the zoom is over.
void ksc_Object_Go_Mouse_4(CInstance* self, CInstance* other) {
  if (!live(self)) return;
  Val mock = gm::Global(G::mock);
  if (stopped() && gm::Eq(GetOf(mock, V::n), Val(1))) {
    gm::With(o::oMock, self, other, [&] {
      // Inside a With body self is the visited instance, here each mock-up. An EN of 15 counts
      // down to 0, giving 16 frames.
      Set(self, V::en, Get(self, V::EN));
      Set(self, V::t, Val(0));
    });
  }
  toggleRun(self, other);
}

void ksc_Object_TGo_Create_0(CInstance* self, CInstance*) {
  Set(self, vimage_speed, Val(0));
  // The slow-motion state stp is -1 when not armed, 0 when armed by a press during a run, and 1
  // while slowing, which mainbgr also reads for its tint.
  Set(self, V::stp, Val(-1));
}

void ksc_Object_TGo_Alarm_0(CInstance* self, CInstance*) {
  Set(self, vroom_speed, Val(30));
  Set(self, V::stp, Val(-1));
}

void ksc_Object_TGo_Step_0(CInstance* self, CInstance* other) {
  Val mock = gm::Global(G::mock);
  // Hidden only when the board is small and no zoom is under way, so the button stays visible
  // throughout both zoom directions.
  bool hidden = gm::Eq(GetOf(mock, V::n), Val(0)) && gm::Lt(GetOf(mock, V::en), Val(0));
  Set(self, vvisible, Val(hidden ? 0 : 1));
  Set(self, vimage_index, Val(running() ? 1 : 0));
  if (levelLarge(self, other)) {
    Set(self, vroom_speed, Val(30));
    return;
  }
  if (!running()) return;
  Val mx = gm::CallScript(ksc_Script_mousex, self, other), my = gm::CallScript(ksc_Script_mousey, self, other);
  // The hit area is 5 pixels wider on each side, edges excluded: a box from 100 to 140 accepts x
  // between 95 and 145.
  bool over = gm::Gt(mx, Get(self, vbbox_left) - Val(5)) && gm::Lt(mx, Get(self, vbbox_right) + Val(5)) &&
              gm::Gt(my, Get(self, vbbox_top) - Val(5)) && gm::Lt(my, Get(self, vbbox_bottom) + Val(5));
  // The press that starts a run leaves stp at -1, so holding it on does not slow the run; a fresh
  // press is needed.
  if (Truth(mouse_check_button(self, other, {Val(mb_left)})) && gm::Ne(Get(self, V::stp), Val(-1)) && over) {
    Set(self, vroom_speed, Val(8));
    Set(self, V::stp, Val(1));
  } else {
    Set(self, vroom_speed, Val(30));
    // Drops to 0 rather than -1, so dragging off the button and back with the mouse still held
    // slows the run again.
    if (gm::Gt(Get(self, V::stp), Val(0))) Set(self, V::stp, Val(0));
  }
}

void ksc_Object_TGo_Mouse_4(CInstance* self, CInstance* other) {
  if (levelLarge(self, other)) return;
  if (running()) {
    Set(self, V::stp, Val(0));
  } else if (stopped()) {
    Set(self, V::stp, Val(-1));
    if (live(self)) toggleRun(self, other);
  }
}

void ksc_Object_copcop_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, Val(0)); }

void ksc_Object_copcop_Step_2(CInstance* self, CInstance*) {
  // Runs in the end step, after the zoom has slid the back button, so both move in the same frame.
  // Without a back button y is left alone.
  Val backY = GetOf(o::toback, vy);
  if (!backY.IsUndefined()) Set(self, vy, backY - Val(1));
}

void ksc_Object_copcop_Mouse_4(CInstance* self, CInstance* other) {
  if (exists(self, other, o::gsCopPaste)) return;
  const double speeds[2] = {16, 21};
  for (int k = 0; k < 2; ++k) {
    // Creation runs the pop-up's Create event at once, so the image and speed must be set
    // afterwards to replace its defaults. Both start at one point; friction 1.85 stops speed 16 in
    // 9 steps and 21 in 12, which spreads them apart.
    Set(self, V::p, instance_create(self, other, {Get(self, vx) + Val(32), Get(self, vy) + Val(25), o::gsCopPaste}));
    SetOf(Get(self, V::p), vimage_index, Val(k));
    SetOf(Get(self, V::p), vvspeed, Val(speeds[k]));
  }
}

void ksc_Object_gsCopPaste_Create_0(CInstance* self, CInstance*) {
  // While s is 0 presses are not acted on, so the click that opened the pop-up cannot also choose
  // or close it; alarm 1 lifts this one step later.
  Set(self, V::s, Val(0));
  setAlarm(self, 1, 1);
  Set(self, vvspeed, Val(15));
  Set(self, vfriction, Val(1.85));
  Set(self, vimage_speed, Val(0));
}

void ksc_Object_gsCopPaste_Alarm_1(CInstance* self, CInstance*) { Set(self, V::s, Val(1)); }

void ksc_Object_gsCopPaste_Mouse_4(CInstance* self, CInstance* other) {
  if (Truth(Get(self, V::s))) setAlarm(self, 0, 1);
  io_clear(self, other);
}

void ksc_Object_gsCopPaste_Mouse_53(CInstance* self, CInstance*) {
  // Two steps leave time for alarm 0, set one step ahead by a press on the pop-up, to act before
  // the instance is destroyed.
  if (Truth(Get(self, V::s))) setAlarm(self, 2, 2);
}

void ksc_Object_gsCopPaste_Alarm_0(CInstance* self, CInstance* other) {
  // The image index set at creation selects the controller's event: 0 gives user event 11 and 1
  // gives 12.
  int k = 11 + Get(self, vimage_index).Int();
  userEvent(obj::cnt, k, self, other);
}

void ksc_Object_gsCopPaste_Alarm_2(CInstance* self, CInstance* other) { instance_destroy(self, other); }

void ksc_Object_gsStop_Create_0(CInstance* self, CInstance*) {
  Set(self, V::s, Val(0));
  setAlarm(self, 1, 1);
  // Within 45 pixels of the board view's top the pop-up moves down instead of up, to stay in view.
  // With the view at y 8, anything above y 53 goes down.
  bool nearTop = gm::Lt(Get(self, vy), Get(self, vview_yview, 2) + Val(45));
  Set(self, vvspeed, Val(nearTop ? 12 : -10));
  Set(self, vfriction, Val(2));
}

void ksc_Object_gsStop_Alarm_1(CInstance* self, CInstance*) { Set(self, V::s, Val(1)); }

void ksc_Object_gsStop_Mouse_4(CInstance* self, CInstance* other) {
  if (Truth(Get(self, V::s))) setAlarm(self, 0, 1);
  io_clear(self, other);
}

void ksc_Object_gsStop_Mouse_53(CInstance* self, CInstance*) {
  if (Truth(Get(self, V::s))) setAlarm(self, 2, 1);
}

void ksc_Object_gsStop_Alarm_0(CInstance* self, CInstance* other) {
  toggleRun(self, other);
  io_clear(self, other);
}

void ksc_Object_gsStop_Alarm_2(CInstance* self, CInstance* other) { instance_destroy(self, other); }

void ksc_Object_GoAll_Create_0(CInstance* self, CInstance*) {
  Set(self, vimage_speed, Val(0));
  for (V slot : {V::sv, V::sb, V::shift, V::lp, V::clr}) Set(self, slot, Val(0));
}

void ksc_Object_GoAll_Mouse_10(CInstance* self, CInstance*) { Set(self, V::clr, Val(1)); }
void ksc_Object_GoAll_Mouse_11(CInstance* self, CInstance*) { Set(self, V::clr, Val(0)); }

void ksc_Object_GoAll_Mouse_4(CInstance* self, CInstance* other) {
  if (gm::Gt(GetOf(obj::cnt, V::shift), Val(0))) {
    Set(self, V::sv, Val(1));
    // Reset raises sb even when there is nothing to zoom back, so a leftover 1 must be cleared or
    // the next step would end the widening at once.
    Set(self, V::sb, Val(0));
    Set(self, V::shift, GetOf(obj::cnt, V::shift));
    // The shift is moved, not copied: GoAll owns it while the view is wide, and the step event
    // hands it back on return.
    SetOf(obj::cnt, V::shift, Val(0));
  }
  toggleRun(self, other);
}

void ksc_Object_GoAll_Step_0(CInstance* self, CInstance* other) {
  // Images 0 and 1 are the stopped pair, 2 and 3 the running pair; the odd one shows while the
  // mouse is over the button.
  Set(self, vimage_index, Val(2 * (running() ? 1 : 0)) + Get(self, V::clr));
  Val viewW = GetOf(obj::cnt, V::view_w), viewH = GetOf(obj::cnt, V::view_h), shift = Get(self, V::shift);
  auto ease = [&](const gm::Var& var, const Val& to, double amount) {
    Set(self, var, lerp(self, other, {Get(self, var, 0), to, Val(amount)}), 0);
  };
  if (gm::Gt(Get(self, V::sv), Val(0))) {
    // Both flags set means a reset came during the wide view. The shift goes back to cnt, and with
    // sv cleared the next step begins the return.
    if (gm::Gt(Get(self, V::sb), Val(0))) {
      SetOf(obj::cnt, V::shift, shift);
      Set(self, V::sv, Val(0));
      Set(self, V::sb, Val(1));
      return;
    }
    SetOf(obj::cnt, V::stopshift, Val(5));
    if (gm::Lt(Get(self, vview_wview, 0), viewW + shift - Val(1))) {
      // An ease never quite reaches its target, so it aims 3 past the width and stops 1 short of
      // it. With viewW 800 and shift 200 it heads for 1003, makes 830.45 on the first step and
      // ends at 999 or more.
      ease(vview_wview, viewW + shift + Val(3), 0.15);
      ease(vview_hview, viewH + shift * viewH / viewW, 0.03);
    }
    ease(vview_xview, Val(0), 0.15);
  } else if (gm::Gt(Get(self, V::sb), Val(0)) && gm::Gt(shift, Val(0))) {
    // Aiming 4 below the normal width lets the ease cross the viewW + 2 threshold, where the exact
    // size is restored and sb and shift are cleared to end the return.
    ease(vview_wview, viewW - Val(4), 0.28);
    ease(vview_hview, viewH, 0.28);
    SetOf(obj::cnt, V::stopshift, Val(3));
    if (gm::Le(Get(self, vview_wview, 0), viewW + Val(2))) {
      Set(self, vview_wview, viewW, 0);
      Set(self, vview_hview, viewH, 0);
      Set(self, V::sb, Val(0));
      Set(self, V::shift, Val(0));
    }
  }
}

// Rewinds objects in place instead of restarting the room, so whatever a run changes on them must
// be put back here.
SValue* ksc_Script_Reset(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  gm::With(obj::inp, self, other, [&] { Set(self, V::s, Get(self, V::S)); });
  gm::With(obj::man, self, other, [&] {
    // ShiftLevel moves xstart along with x, so a scrolled level rewinds to its scrolled place.
    Set(self, vx, Get(self, vxstart));
    Set(self, vy, Get(self, vystart));
    Set(self, V::ms, Get(self, V::mms));
    Set(self, V::js, Get(self, V::mjs));
    Set(self, V::fuel, Val(100));
    Set(self, vspeed, Val(0));
    Set(self, vgravity, Val(0));
    Set(self, V::imx, Get(self, V::startimx));
    Set(self, vimage_index, Val(gm::Eq(Get(self, V::imx), Val(-1)) ? 1 : 0));
  });
  gm::With(o::chap, self, other, [&] {
    Set(self, V::_o, Val(0));
    Set(self, V::mybonus, Val(0));
    Set(self, V::X_, Get(self, vx));
    Set(self, V::Y_, Get(self, vy));
    Set(self, V::go, Val(0));
    // An alarm of -1 is off, which cancels one still pending from the run.
    setAlarm(self, 10, -1);
  });
  gm::With(o::spdbon, self, other, [&] {
    Set(self, vx, Get(self, vxstart));
    Set(self, vy, Get(self, vystart));
    Set(self, V::_o, Val(0));
    // Pickups that move by themselves get their stored speed and direction back, since position
    // alone would not repeat their path.
    Set(self, vspeed, Get(self, V::_spd));
    Set(self, vdirection, Get(self, V::_dir));
  });
  gm::With(o::boatreal, self, other, [&] {
    Set(self, vx, Get(self, vxstart));
    // Counted from ystart, so the 2 pixel offset does not build up over repeated resets.
    Set(self, vy, Get(self, vystart) + Val(2));
    Set(self, V::o, Val(0));
  });
  gm::With(o::ground, self, other, [&] {
    Set(self, vx, Get(self, vxstart));
    Set(self, vy, Get(self, vystart));
    Set(self, vimage_index, Val(0));
  });
  gm::With(obj::exel, self, other, [&] {
    Set(self, vx, Get(self, vxstart));
    Set(self, vy, Get(self, vystart));
  });
  if (exists(self, other, o::GoAll)) gm::With(o::GoAll, self, other, [&] { Set(self, V::sb, Val(1)); });
  gm::With(o::rmanwtr, self, other, [&] { instance_destroy(self, other); });
  gm::With(o::exok, self, other, [&] { instance_destroy(self, other); });
  return result;
}

// Clears only _o on chap, leaving the bonus, position and alarm state that Reset also handles.
SValue* ksc_Script_RStart(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  if (exists(self, other, o::chap)) gm::With(o::chap, self, other, [&] { Set(self, V::_o, Val(0)); });
  return result;
}

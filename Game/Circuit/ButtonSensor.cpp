// The push-button sensor (object timer_btn): a latching button at the board's left edge whose one output
// carries 1 while it is in. Each new left press on it flips it, stopped or running; a stop springs it out.
// While the level view is the main view a second copy of the button is drawn there and takes the clicks.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

SValue* ksc_Script_Vlevel(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace {
const gm::BuiltIn mouse_check_button_pressed{"mouse_check_button_pressed"};
const gm::Var vview_xport{"view_xport"};
const gm::Var vview_yport{"view_yport"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
constexpr double mb_left = 1;
constexpr double s_btn = 109;
// Half the picture (48 x 64) plus a margin of 5 on every side.
constexpr double kReachX = 24 + 5;
constexpr double kReachY = 32 + 5;

// The level view is the main view and its mock-up is not zooming.
bool levelViewShown(CInstance* self, CInstance* other) {
  return Truth(gm::CallScript(ksc_Script_Vlevel, self, other)) && gm::Eq(GetOf(gm::Global(G::m2), V::en), -1);
}

void anchorLevelCopy(CInstance* self) {
  Set(self, V::nx1, Get(self, vview_xport, 2) + Get(self, vview_xview, 0));
  Set(self, V::ny1, Get(self, vview_yport, 2) + Get(self, vview_yview, 0));
}

Val copyX(CInstance* self) { return Get(self, V::nx1) + Val(25) + Get(self, V::sme); }
Val copyY(CInstance* self) { return Get(self, V::ny1) - Val(45); }
}  // namespace

void ksc_Object_timer_btn_Create_0(CInstance* self, CInstance* other) {
  Set(self, vx, 44);
  Set(self, V::y1, gm::CallScript(ksc_Script__sg, self, other, {Get(self, vy)}) + Val(12));
  Set(self, V::s1, 0);
  Set(self, V::time, -1);
  Set(self, V::d, 32);
  anchorLevelCopy(self);
  event_user(self, other, {11});
}

void ksc_Object_timer_btn_Other_21(CInstance* self, CInstance* other) {
  Val px = Val(static_cast<double>(static_cast<float>((Get(self, vx) + Get(self, V::d) + Val(4)).Real())));
  Val py = Val(static_cast<double>(static_cast<float>(Get(self, V::y1).Real())));
  Val pin = instance_create(self, other, {px, py, obj::inp});
  Set(self, V::p, pin, 0);
  SetOf(pin, V::w, idOf(self));
}

void ksc_Object_timer_btn_Step_0(CInstance* self, CInstance* other) {
  Set(self, V::up, 0);
  if (levelViewShown(self, other)) {
    anchorLevelCopy(self);
    Set(self, V::up, 1);
  }
  if (Truth(mouse_check_button_pressed(self, other, {mb_left}))) {
    bool level = gm::Eq(Get(self, V::up), 1);
    Val cx = level ? copyX(self) : Get(self, vx);
    Val cy = level ? copyY(self) : Get(self, V::y1);
    Val mx = gm::CallScript(ksc_Script_mousex, self, other);
    Val my = gm::CallScript(ksc_Script_mousey, self, other);
    if (gm::Gt(mx, cx - Val(kReachX)) && gm::Lt(mx, cx + Val(kReachX)) && gm::Gt(my, cy - Val(kReachY)) &&
        gm::Lt(my, cy + Val(kReachY)))
      Set(self, V::s1, Truth(Get(self, V::s1)) ? 0 : 1);
  }
  SetOf(Get(self, V::p, 0), V::s, Get(self, V::s1));
  anchorLevelCopy(self);
  if (gm::Ge(Get(self, V::time), 0) && !Truth(GetOf(obj::nord, V::completed)))
    Set(self, V::time, Get(self, V::time) + Val(kRunStep));
}

// Start: the circuit is saved and every pin keeps its signal; the button keeps its state into the run.
void ksc_Object_timer_btn_Other_10(CInstance* self, CInstance* other) {
  userEvent(obj::cnt, 0, self, other);
  gm::With(obj::inp, self, other, [&] { Set(self, V::S, Get(self, V::s)); });
  Set(self, V::time, 1);
}

// Stop: the button springs out.
void ksc_Object_timer_btn_Other_11(CInstance* self, CInstance* other) {
  Set(self, V::time, -1);
  Set(self, V::s1, 0);
  SetOf(obj::TGo, valarm, 1, 0);
  gm::CallScript(ksc_Script_Reset, self, other);
}

void ksc_Object_timer_btn_Other_20(CInstance* self, CInstance* other) {
  event_user(self, other, {gm::Lt(Get(self, V::time), 0) ? 0 : 1});
}

void ksc_Object_timer_btn_KeyPress_48(CInstance* self, CInstance* other) { event_user(self, other, {1}); }
void ksc_Object_timer_btn_KeyPress_32(CInstance* self, CInstance* other) { event_user(self, other, {10}); }

void ksc_Object_timer_btn_Draw_0(CInstance* self, CInstance* other) {
  draw_sprite(self, other, {s_btn, Get(self, V::s1), Get(self, vx), Get(self, V::y1)});
  if (levelViewShown(self, other)) draw_sprite(self, other, {s_btn, Get(self, V::s1), copyX(self), copyY(self)});
}

// The main-menu buttons (mbutton) and the fade overlay (_black) of the menu screens. A button is a
// 240 x 40 rounded rectangle around its position; a left press inside it changes the room by its kind B.
// The overlay fades view 0 in from black and removes itself.
#include "Game/Circuit/Circuit.h"
#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

SValue* ksc_Script_mousey(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace {

const gm::BuiltIn draw_roundrect{"draw_roundrect"};
const gm::BuiltIn draw_rectangle{"draw_rectangle"};
const gm::BuiltIn draw_set_valign{"draw_set_valign"};
const gm::BuiltIn draw_set_alpha{"draw_set_alpha"};
const gm::BuiltIn instance_destroy{"instance_destroy"};
const gm::Var vroom{"room"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};

constexpr double font1a = 2;
// These indices depend on the order of the game's rooms.
constexpr int32_t r_vaultlets = 1;
constexpr int32_t r_ulevels = 2;
constexpr int32_t r_editor = 72;

}  // namespace

void ksc_Object_mbutton_Create_0(CInstance* self, CInstance*) {
  // The index is the kind B, so the captions must keep the order of the cases in the press event.
  // B itself is left to the creator.
  Set(self, V::s, "START", 0);
  Set(self, V::s, "LEVEL EDITOR", 1);
  Set(self, V::s, "USER LEVELS", 2);
  // Half sizes, measured from the centre.
  Set(self, V::w, 120);
  Set(self, V::h, 20);
}

// This is the global left press, which arrives wherever the pointer is, so the button tests its
// own bounds.
void ksc_Object_mbutton_Mouse_53(CInstance* self, CInstance* other) {
  Val mx = gm::CallScript(ksc_Script_mousex, self, other);
  Val my = gm::CallScript(ksc_Script_mousey, self, other);
  Val x = gm::Get(self, vx), y = gm::Get(self, vy), w = Get(self, V::w), h = Get(self, V::h);
  // The edges do not count: with x = 400 the press must lie strictly between 280 and 520.
  if (!(gm::Gt(mx, x - w) && gm::Lt(mx, x + w) && gm::Gt(my, y - h) && gm::Lt(my, y + h))) return;
  switch (Get(self, V::B).Int()) {
    case 0: gm::Set(self, vroom, r_vaultlets); break;
    case 1: gm::Set(self, vroom, r_editor); break;
    case 2: gm::Set(self, vroom, r_ulevels); break;
    default: break;
  }
}

void ksc_Object_mbutton_Draw_0(CInstance* self, CInstance* other) {
  Val x = gm::Get(self, vx), y = gm::Get(self, vy), w = Get(self, V::w), h = Get(self, V::h);
  draw_set_color(self, other, {c_navy});
  draw_roundrect(self, other, {x - w, y - h, x + w, y + h, 0});
  draw_set_color(self, other, {c_white});
  // The last argument 1 draws only the outline, over the filled shape.
  draw_roundrect(self, other, {x - w, y - h, x + w, y + h, 1});
  draw_set_font(self, other, {font1a});
  draw_set_halign(self, other, {1});
  draw_set_valign(self, other, {1});
  double b = Get(self, V::B).Real();
  // A kind outside the three has no caption (the table has three entries).
  if (b == 0 || b == 1 || b == 2) draw_text(self, other, {x, y, Get(self, V::s, static_cast<int32_t>(b))});
  // Both alignments persist, so they are reset for other objects' text.
  draw_set_halign(self, other, {0});
  draw_set_valign(self, other, {0});
}

void ksc_Object__black_Create_0(CInstance* self, CInstance*) { Set(self, V::a, 1); }

void ksc_Object__black_Step_0(CInstance* self, CInstance* other) {
  Val a = Get(self, V::a);
  // The fade speeds up as a falls: 1, 0.895, 0.779, 0.646, 0.488, 0.284, then below 0 on the sixth
  // step. The added 0.05 keeps the divisor above zero, as a is positive whenever this runs.
  Set(self, V::a, a + Val(-0.11) / (a + Val(0.05)));
  if (gm::Le(Get(self, V::a), 0)) {
    instance_destroy(self, other);
    // Replaces the overshoot, about -0.046, so that a does not stay negative.
    Set(self, V::a, 0);
  }
}

void ksc_Object__black_Draw_0(CInstance* self, CInstance* other) {
  Val vx0 = gm::Get(self, vview_xview, 0), vy0 = gm::Get(self, vview_yview, 0);
  draw_set_color(self, other, {0});
  draw_set_alpha(self, other, {Get(self, V::a)});
  // One pixel beyond the view on each side, so no edge shows through.
  draw_rectangle(self, other, {vx0 - Val(1), vy0 - Val(1), vx0 + Val(1) + gm::Get(self, vview_wview, 0),
                               vy0 + Val(1) + gm::Get(self, vview_hview, 0), 0});
  // Alpha is shared drawing state; left lowered, it would fade whatever is drawn next.
  draw_set_alpha(self, other, {1});
}

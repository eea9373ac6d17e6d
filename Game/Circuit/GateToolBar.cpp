// The gate tool bar (object nord): six tool icons (the five gates and the remove tool) picked with the
// left button and placed on the board with a second press, the "INFORMATION" button that opens the large
// information box, "Clear all" while the remove tool is picked, the "SLOW MODE" banner, and the
// completion circle whose end switches to the completion room. DrawClear and DrawGate each draw their
// button and answer whether the mouse is over it.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

const gm::BuiltIn mouse_check_button_pressed{"mouse_check_button_pressed"};
const gm::BuiltIn io_clear{"io_clear"};
const gm::BuiltIn point_distance{"point_distance"};
const gm::BuiltIn instance_nearest{"instance_nearest"};
const gm::BuiltIn draw_circle{"draw_circle"};
const gm::BuiltIn draw_set_valign{"draw_set_valign"};
const gm::Var vview_visible{"view_visible"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vroom{"room"};

constexpr double c_maroon = 128;
constexpr double c_blue = 16711680;
constexpr double c_olive = 32896;
constexpr double font2 = 3;
constexpr double r_completion = 69;
constexpr int32_t kRemoveTool = 5;

// A button's box in room pixels.
struct Box {
  double x1, y1, x2, y2;
};
constexpr Box kClearAll{3288, 2065, 3448, 2104};
constexpr Box kInformation{3208, 2065, 3389, 2104};

// The mouse lies over a button: 4 pixels beyond the box on either side, up to 16 below it, none above.
bool over(CInstance* self, CInstance* other, const Box& b) {
  Val mx = gm::CallScript(ksc_Script_mousex, self, other), my = gm::CallScript(ksc_Script_mousey, self, other);
  return gm::Lt(b.x1 - 4, mx) && gm::Lt(mx, b.x2 + 4) && gm::Lt(b.y1, my) && gm::Lt(my, b.y2 + 16);
}

// A button: fill, border, caption in the border's colour, then its label with a shadow. The captions
// are placed from their top-left corner, as the rest of the game draws its texts.
void drawButton(CInstance* self, CInstance* other, const Box& b, double fill, const Val& border, const char* caption,
                double captionDx, const Val& label, double labelDx) {
  draw_set_color(self, other, {fill});
  draw_rectangle(self, other, {b.x1, b.y1, b.x2, b.y2, 0});
  draw_set_color(self, other, {border});
  draw_rectangle(self, other, {b.x1, b.y1, b.x2, b.y2, 1});
  draw_set_font(self, other, {font2});
  draw_set_halign(self, other, {0});
  draw_set_valign(self, other, {0});
  draw_text(self, other, {b.x1 + captionDx, b.y1 + 10, caption});
  draw_set_color(self, other, {c_black});
  draw_text(self, other, {b.x1 + labelDx + 2, b.y1 + 10 + 2, label});
  draw_set_color(self, other, {c_aqua});
  draw_text(self, other, {b.x1 + labelDx, b.y1 + 10, label});
}

bool leftPressed(CInstance* self, CInstance* other) {
  return Truth(mouse_check_button_pressed(self, other, {1}));
}

Val iconX(CInstance* self, int32_t i) {
  return gm::Get(self, vx) + Get(self, V::ofx) + Get(self, V::oww) * Val(i);
}
Val iconY(CInstance* self) { return gm::Get(self, vy) + Get(self, V::ofy); }

// "Clear all": every gate gets a deleter, every pin is unlinked and low, the numbering starts again.
void clearAll(CInstance* self, CInstance* other) {
  gm::With(obj::GATE_P, self, other, [&] {
    instance_create(self, other, {gm::Get(self, vx), gm::Get(self, vy), obj::deleter});
  });
  gm::With(obj::inp, self, other, [&] {
    if (Truth(Get(self, V::o))) Set(self, V::o, kNoone);
    Val w = Get(self, V::w);
    if (Truth(w) && gm::Eq(GetOf(w, vobject_index), obj::inp)) Set(self, V::w, kNoone);
    Set(self, V::C, 0);
    Set(self, V::s, 0);
    Set(self, V::S, 0);
  });
  gm::SetGlobal(G::sg, 1);
  gm::SetGlobal(G::IDP, 1);
}

// A press while a tool is picked: switch or drop it on an icon, open the information box, place the
// tool on the board, or drop it anywhere else.
void pressWithTool(CInstance* self, CInstance* other) {
  Val m = Get(self, V::m);
  if (gm::Ge(m, 0)) {
    Set(self, V::T, gm::Eq(m, Get(self, V::T)) ? Val(-1) : m);
  } else if (Truth(gm::CallScript(ksc_Script_DrawGate, self, other, {Get(self, V::T), 1}))) {
    Set(self, V::t_info, 1);
    gm::Set(self, valarm, 7, 7);
    io_clear(self, other);
  } else if (Truth(gm::CallScript(ksc_Script_MouseView, self, other, {2}))) {
    Val mx = gm::CallScript(ksc_Script_mousex, self, other), my = gm::CallScript(ksc_Script_mousey, self, other);
    Val placed = instance_create(self, other, {mx, my, Get(self, V::o, Get(self, V::T).Int())});
    SetOf(placed, V::ID, gm::Global(G::IDP));
    gm::SetGlobal(G::IDP, gm::Global(G::IDP) + Val(1));
    Set(self, V::T, -1);
    io_clear(self, other);
  } else {
    Set(self, V::T, -1);
  }
}

// The completion circle's centre: the one exit, the exit nearest view 1's centre, the one robot, or the
// instance the completing robot named.
void circleCentre(CInstance* self, CInstance* other, Val* cx, Val* cy) {
  if (exists(self, other, obj::exel)) {
    if (gm::Eq(instance_number(self, other, {obj::exel}), 1)) {
      *cx = GetOf(obj::exel, vx);
      *cy = GetOf(obj::exel, vy);
      return;
    }
    Val vx1 = gm::Get(self, vview_xview, 1) + gm::Get(self, vview_wview, 1) * Val(0.5);
    Val vy1 = gm::Get(self, vview_yview, 1) + gm::Get(self, vview_hview, 1) * Val(0.5);
    Set(self, V::_exel, instance_nearest(self, other, {vx1, vy1, obj::exel}));
    *cx = GetOf(Get(self, V::_exel), vx);
    *cy = GetOf(Get(self, V::_exel), vy);
    return;
  }
  Val around = gm::Eq(instance_number(self, other, {obj::man}), 1) ? Val(obj::man) : Get(self, V::_exel);
  *cx = GetOf(around, vx) + Val(16);
  *cy = GetOf(around, vy) + Val(16);
}

void drawCompletion(CInstance* self, CInstance* other) {
  draw_set_color(self, other, {Truth(gm::Global(G::comblue)) ? c_blue : c_white});
  Val cx(0), cy(0);
  circleCentre(self, other, &cx, &cy);
  Val r = Get(self, V::completed);
  draw_circle(self, other, {cx, cy, r, 0});
  Set(self, V::completed, r + r * Val(0.25) + Val(1));
  if (gm::Ge(Get(self, V::completed), 1400)) gm::Set(self, vroom, r_completion);
}

}  // namespace

SValue* ksc_Script_DrawClear(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  if (Truth(gm::Argument(args, 0))) return ret(result, over(self, other, kClearAll) ? 1 : 0);
  drawButton(self, other, kClearAll, c_maroon, Val(c_red), "Clear all", 12, Val("Remove tool"), -242);
  return ret(result, 0);
}

SValue* ksc_Script_DrawGate(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val tool = gm::Argument(args, 0);
  bool test = Truth(gm::Argument(args, 1));
  if (gm::Eq(tool, kRemoveTool)) return ret(result, -1);
  if (Get(self, V::t_info).Int() > 0 && !test) return ret(result, 0);
  if (test) return ret(result, over(self, other, kInformation) ? 1 : 0);
  Val border = merge_color(self, other, {c_blue, c_aqua, 0.4});
  Val name = gm::CallScript(ksc_Script_nameGate, self, other, {tool});
  drawButton(self, other, kInformation, c_navy, border, "INFORMATION", 8, name, -90);
  return ret(result, 0);
}

void ksc_Object_nord_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::n, 6);
  const double tools[6] = {obj::andgate, obj::orgate, obj::notgate, obj::xorgate, obj::dubler, obj::deleter};
  const double icons[6] = {1, 5, 4, 0, 2, 122};  // s_andgate, s_orgate, s_notgate, s_xorgate, s_dubler, s_delg
  for (int32_t i = 0; i < 6; ++i) {
    Set(self, V::o, tools[i], i);
    Set(self, V::s, icons[i], i);
  }
  Set(self, V::ofx, 32);
  Set(self, V::ofy, 25);
  Set(self, V::oww, 70);
  Set(self, V::ooo, 23);
  Set(self, V::T, -1);
  Set(self, V::m, -1);
  Set(self, V::t_info, 0);
  Set(self, V::can_close, 0);
  Set(self, V::u1, merge_color(self, other, {c_black, c_green, 0.25}));
  Set(self, V::u2, merge_color(self, other, {c_black, c_lime, 0.55}));
  Set(self, V::completed, 0);
  gm::SetGlobal(G::comblue, 0);
  gm::Set(self, vy, gm::Get(self, vy) - Val(12));
}

void ksc_Object_nord_Alarm_7(CInstance* self, CInstance*) { Set(self, V::can_close, 1); }

void ksc_Object_nord_Step_0(CInstance* self, CInstance* other) {
  double shown = Truth(Get(self, V::t_info)) ? 0 : 1;
  gm::Set(self, vview_visible, shown, 1);
  gm::Set(self, vview_visible, shown, 2);
  if (leftPressed(self, other) && Get(self, V::can_close).Int() > 0) {
    Set(self, V::t_info, 0);
    Set(self, V::can_close, 0);
    io_clear(self, other);
    return;
  }
  if (gm::Ge(GetOf(obj::timer, V::time), 0)) {
    Set(self, V::T, -1);
    Set(self, V::t_info, 0);
    return;
  }
  if (gm::Eq(Get(self, V::T), kRemoveTool) && Truth(gm::CallScript(ksc_Script_DrawClear, self, other, {1})) &&
      leftPressed(self, other)) {
    clearAll(self, other);
  }
  Set(self, V::m, -1);
  Val mx = gm::CallScript(ksc_Script_mousex, self, other), my = gm::CallScript(ksc_Script_mousey, self, other);
  for (int32_t i = 0; gm::Lt(i, Get(self, V::n)); ++i) {
    Val d = point_distance(self, other, {iconX(self, i), iconY(self), mx, my});
    if (gm::Lt(d, 25) && gm::Ne(Get(self, V::o, i), kNoone)) Set(self, V::m, i);
  }
  if (gm::Ge(Get(self, V::T), 0)) {
    if (leftPressed(self, other)) pressWithTool(self, other);
  } else if (gm::Ge(Get(self, V::m), 0) && leftPressed(self, other)) {
    Set(self, V::T, Get(self, V::m));
  }
}

void ksc_Object_nord_Draw_0(CInstance* self, CInstance* other) {
  Val x = gm::Get(self, vx), y = gm::Get(self, vy);
  draw_set_color(self, other, {Get(self, V::u1)});
  draw_rectangle(self, other, {x, y, x + Val(333 + 75), y + Val(49), 0});
  draw_set_color(self, other, {Get(self, V::u2)});
  draw_rectangle(self, other, {x, y, x + Val(333 + 75), y + Val(49), 1});
  Val ooo = Get(self, V::ooo);
  for (int32_t i = 0; gm::Lt(i, Get(self, V::n)); ++i) {
    Val cx = iconX(self, i), cy = iconY(self);
    if (gm::Eq(Get(self, V::T), i)) {
      draw_set_color(self, other, {c_green});
      draw_rectangle(self, other, {cx - ooo - Val(1), cy - ooo - Val(1), cx + ooo, cy + ooo, 0});
    }
    if (gm::Ne(Get(self, V::o, i), kNoone)) draw_sprite(self, other, {Get(self, V::s, i), 0, cx, cy});
  }
  Val tool = Get(self, V::T);
  if (gm::Ge(tool, 0)) {
    if (gm::Eq(tool, kRemoveTool)) gm::CallScript(ksc_Script_DrawClear, self, other, {0});
    else gm::CallScript(ksc_Script_DrawGate, self, other, {tool, 0});
  }
  if (gm::Gt(Get(self, V::completed), 0)) drawCompletion(self, other);
  if (Truth(GetOf(obj::TGo, V::stp))) {
    draw_set_font(self, other, {font2});
    draw_set_color(self, other, {merge_color(self, other, {c_olive, c_yellow, 0.34})});
    draw_text(self, other, {x + Val(100), y + Val(60), "SLOW MODE"});
  }
  if (Get(self, V::t_info).Int() > 0 && gm::Ge(Get(self, V::T), 0))
    gm::CallScript(ksc_Script_InfoBig, self, other, {Get(self, V::T)});
}

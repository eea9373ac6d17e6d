// What the level editor draws: the controller `editor` shows the level number, the palette of the level
// type (robot A or robot B pieces, the colour floors on the colour-floor types) and the three toggles
// "Cont", "Zoom" and "Mult", and takes the clicks on them; the board `ebgr` draws its grid and the frame
// of the cell under the mouse.
#include <algorithm>
#include <cmath>

#include "Game/Circuit/Circuit.h"
#include "Game/LevelData/LevelData_Internal.h"

using namespace leveldata;
using gm::Get;
using gm::Set;

namespace {

constexpr int32_t se_edob = 93, se_edob2 = 94;
constexpr int32_t kFont2 = 3;
constexpr double kYellow = 65535, kNavy = 8388608, kBlue = 16711680, kGrey = 8421504, kWhite = 16777215;
constexpr double kGreen = 32768;
// Palette items and board lines beyond these counts are not drawn (the game sets 12 items, 29 x 15 cells).
constexpr int32_t kMaxItems = 64, kMaxLines = 256;

const gm::Var vview_current{"view_current"};

const gm::BuiltIn draw_set_font{"draw_set_font"};
const gm::BuiltIn draw_set_color{"draw_set_color"};
const gm::BuiltIn draw_set_halign{"draw_set_halign"};
const gm::BuiltIn draw_set_valign{"draw_set_valign"};
const gm::BuiltIn draw_text{"draw_text"};
const gm::BuiltIn draw_sprite{"draw_sprite"};
const gm::BuiltIn draw_rectangle{"draw_rectangle"};
const gm::BuiltIn draw_line{"draw_line"};
const gm::BuiltIn merge_color{"merge_color"};
const gm::BuiltIn mouse_check_button_pressed{"mouse_check_button_pressed"};
const gm::BuiltIn keyboard_check{"keyboard_check"};
const gm::BuiltIn ini_open{"ini_open"};
const gm::BuiltIn ini_write_string{"ini_write_string"};
const gm::BuiltIn ini_close{"ini_close"};

struct Mouse {
  double x, y;
};

Mouse mouseOf(CInstance* self, CInstance* other) {
  return {gm::CallScript(ksc_Script_mousex, self, other).Real(), gm::CallScript(ksc_Script_mousey, self, other).Real()};
}

bool leftPressed(CInstance* self, CInstance* other) {
  return gm::Truth(mouse_check_button_pressed(self, other, {1}));
}

// "LEVEL" and the level number, each with a yellow shadow under the dark green text.
void drawLevelNumber(CInstance* self, CInstance* other) {
  draw_set_font(self, other, {kFont2});
  draw_set_halign(self, other, {0});
  draw_set_valign(self, other, {0});
  draw_set_halign(self, other, {1});
  Val green = merge_color(self, other, {kGreen, 0, 0.5});
  Val level(Get(self, V::level).Text());
  draw_set_color(self, other, {kYellow});
  draw_text(self, other, {97, 7, "LEVEL"});
  draw_set_color(self, other, {green});
  draw_text(self, other, {96, 6, "LEVEL"});
  draw_set_color(self, other, {kYellow});
  draw_text(self, other, {97, 32, level});
  draw_set_color(self, other, {green});
  draw_text(self, other, {96, 31, level});
  draw_set_halign(self, other, {0});
}

// The palette in columns of M items from (11, H); the selected item framed; a left press picks an item.
void drawPalette(CInstance* self, CInstance* other, const Mouse& mouse) {
  constexpr double H = 80;
  Set(self, V::H_, H);
  int32_t sprite = gm::Truth(Get(self, V::rob)) ? se_edob2 : se_edob;
  Set(self, V::spr, sprite);
  draw_set_color(self, other, {kWhite});
  Set(self, V::_m, -1);
  int32_t count = std::min(Get(self, V::N).Int(), kMaxItems);
  int32_t perColumn = Get(self, V::M).Int();
  if (perColumn < 1) perColumn = 6;
  for (int32_t i = 0; i < count; ++i) {
    double left = (i / perColumn) * 45, top = (i % perColumn) * 40 + H;
    if (gm::Eq(Get(self, V::T), i)) draw_rectangle(self, other, {left + 5, top - 4, left + 48, top + 35, 0});
    draw_sprite(self, other, {sprite, i, left + 11, top});
    if (left + 7 < mouse.x && mouse.x < left + 46 && top < mouse.y && mouse.y < top + 35) Set(self, V::_m, i);
  }
  if (leftPressed(self, other) && Get(self, V::_m).Real() >= 0) Set(self, V::T, Get(self, V::_m));
}

// One toggle: drawn in its state, then a left press strictly inside it flips the value; gives the value.
Val toggle(CInstance* self, CInstance* other, const Mouse& mouse, const char* label, double top, const Val& value, bool on) {
  draw_set_color(self, other, {on ? kBlue : kNavy});
  draw_rectangle(self, other, {3, top, 75, top + 25, 0});
  draw_set_color(self, other, {0});
  draw_text(self, other, {11, top + 4, label});
  draw_set_color(self, other, {on ? kWhite : kGrey});
  draw_text(self, other, {10, top + 3, label});
  if (!leftPressed(self, other) || !(3 < mouse.x && mouse.x < 75 && top < mouse.y && mouse.y < top + 25)) return value;
  return Val(value.Real() <= 0.5 ? 1 : 0);
}

// "Cont" (kept in localedit.ini), "Zoom" and "Mult", all values of the board.
void drawToggles(CInstance* self, CInstance* other, const Mouse& mouse) {
  Val cont = gm::GetOf(ob::ebgr, V::cont);
  bool contOn = std::trunc(cont.Real()) > 0 || gm::Truth(keyboard_check(self, other, {16}));
  Val next = toggle(self, other, mouse, "Cont", 400, cont, contOn);
  if (!gm::Eq(next, cont)) {
    gm::SetOf(ob::ebgr, V::cont, next);
    ini_open(self, other, {"localedit.ini"});
    ini_write_string(self, other, {"[MAIN]", "cont", Val(next.Text())});
    ini_close(self, other);
  }
  Val zoom = gm::GetOf(ob::ebgr, V::ddraw);
  Val zoomNext = toggle(self, other, mouse, "Zoom", 365, zoom, gm::Truth(zoom));
  if (!gm::Eq(zoomNext, zoom)) gm::SetOf(ob::ebgr, V::ddraw, zoomNext);
  Val mult = gm::GetOf(ob::ebgr, V::mult);
  Val multNext = toggle(self, other, mouse, "Mult", 330, mult, gm::Truth(mult));
  if (!gm::Eq(multNext, mult)) gm::SetOf(ob::ebgr, V::mult, multNext);
}

}  // namespace

void ksc_Object_editor_Draw_0(CInstance* self, CInstance* other) {
  if (!gm::Eq(Get(self, vview_current), 0)) return;
  Mouse mouse = mouseOf(self, other);
  drawLevelNumber(self, other);
  drawPalette(self, other, mouse);
  drawToggles(self, other, mouse);
}

void ksc_Object_ebgr_Draw_0(CInstance* self, CInstance* other) {
  double x = Get(self, vx).Real(), y = Get(self, vy).Real(), c = Get(self, V::c).Real();
  int32_t columns = std::min(Get(self, V::w).Int(), kMaxLines), rows = std::min(Get(self, V::bu).Int(), kMaxLines);
  draw_set_color(self, other, {kGreen});
  for (int32_t i = 0; i < columns; ++i) draw_line(self, other, {x + i * c, y, x + i * c, y + c * rows});
  for (int32_t i = 0; i < rows; ++i) draw_line(self, other, {x, y + i * c, x + columns * c, y + i * c});
  draw_set_color(self, other, {kWhite});
  double mx = Get(self, V::mx).Real(), my = Get(self, V::my).Real();
  if (std::trunc(mx) > 0 && std::trunc(my) > 0) draw_rectangle(self, other, {mx, my, mx + c, my + c, 1});
}

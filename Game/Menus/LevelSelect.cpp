// The test-level selection screen: the object title fits view 0 to the window, builds the numbered
// bubbles of every built-in test level with the player's stored results, the special buttons once they
// are earned and the two page arrows, records the game's version, reopens the page shown last, and draws
// the title, the subtitle and the panels.
#include <string>

#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};
const gm::BuiltIn game_end{"game_end"};
const gm::BuiltIn room_exists{"room_exists"};
const gm::BuiltIn room_set_view{"room_set_view"};
const gm::BuiltIn asset_get_index{"asset_get_index"};
const gm::BuiltIn event_user{"event_user"};
const gm::BuiltIn draw_set_alpha{"draw_set_alpha"};
const gm::BuiltIn draw_roundrect{"draw_roundrect"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_wport{"view_wport"};
const gm::Var vview_hport{"view_hport"};
const gm::Var vbackground_color{"background_color"};
const gm::Var vfps{"fps"};
const gm::Var vvisible{"visible"};

// Raw room indices, not looked up by name as the numbered levels are, so they must be kept in step
// with the game's room order.
constexpr int32_t r_epRS1 = 61;
constexpr int32_t r_epRS2 = 62;
const char* const kVersion = "0.4.b";

// The stored results of level N into its bubble: completed, time, and the gate counts.
void readResults(CInstance* self, CInstance* other, const Val& bubble, const std::string& k) {
  // The caller must have the player file open. For level 12 the keys are "t12", "xor12" and so on;
  // a missing time reads as 999, which the bubble takes as none.
  gm::SetOf(bubble, V::co, readReal(self, other, "COMPLETED", ("t" + k).c_str(), 0));
  gm::SetOf(bubble, V::tm, readReal(self, other, "TIME", ("t" + k).c_str(), 999));
  gm::SetOf(bubble, V::gxor, readReal(self, other, "GATES", ("xor" + k).c_str(), 1000));
  gm::SetOf(bubble, V::gor, readReal(self, other, "GATES", ("or" + k).c_str(), 1000));
  gm::SetOf(bubble, V::gand, readReal(self, other, "GATES", ("and" + k).c_str(), 1000));
  gm::SetOf(bubble, V::gnot, readReal(self, other, "GATES", ("not" + k).c_str(), 1000));
}

}  // namespace

// Creates no bubbles yet; they are built in alarm 1.
void ksc_Object_title_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::version, kVersion);
  startHeading(self, other);
  Set(self, V::page, 1);
  gm::SetGlobal(G::back_to_ed, 0);
  instance_create(self, other, {Get(self, vview_xview, 0), Get(self, vview_yview, 0), mobj::black});
}

// The selection screen watches the window and fits view 0 as the title screen does.
void ksc_Object_title_Step_0(CInstance* self, CInstance* other) { ksc_Object_title2_Step_0(self, other); }

void ksc_Object_title_Alarm_5(CInstance* self, CInstance* other) { ksc_Object_title2_Alarm_5(self, other); }

void ksc_Object_title_Other_4(CInstance* self, CInstance*) {
  // Schedules the build only when titleload is already 1; the build itself also sets it to 1.
  if (gm::Eq(gm::Global(G::titleload), 1)) gm::Set(self, valarm, 1, 1);
}

// Builds the selection (see the file's head).
void ksc_Object_title_Alarm_1(CInstance* self, CInstance* other) {
  bool stored = gm::Truth(file_exists(self, other, {kPlayerFile}));
  // The file stays open through the whole loop for readResults and is closed before the game file
  // is opened, as only one ini file can be open at a time.
  if (stored) ini_open(self, other, {kPlayerFile});
  Set(self, V::gx, viewCentre(self, other));
  Val gx = Get(self, V::gx);
  draw_set_font(self, other, {font1});
  gm::SetGlobal(G::titleload, 1);
  gm::Set(self, vbackground_color, kButtonBlue);
  gm::SetGlobal(G::IDP, 1);
  gm::SetGlobal(G::sg, 1);
  Set(self, V::e, 1);
  Set(self, V::n, 1);
  Set(self, V::N, 1);
  // The first missing level ends an episode and the first episode without a level 1 ends the
  // search, so a gap in the numbering hides whatever follows it.
  while (levelRoom(self, other, Get(self, V::e), 1).Real() >= 0) {
    for (;;) {
      Val room = levelRoom(self, other, Get(self, V::e), Get(self, V::n));
      if (room.Real() < 0) break;
      giveViews(self, other, room);
      // N counts from 1 across all episodes, while the grid needs a count from 0; N is restored
      // below. For N = 8, at is 7, which gives column 1 and row 2, hence x = gx - 223 and y = 243.
      Set(self, V::N, Get(self, V::N) - Val(1));
      Val at = Get(self, V::N);
      Val col = gm::Mod(at, 7) + Val(1), row = gm::Div(at, 7) + Val(1);
      Set(self, V::pp, instance_create(self, other, {col * Val(74) + gx - Val(274 + 23), row * Val(60) + Val(123), mobj::sellv}));
      Val pp = Get(self, V::pp);
      // The offsets without the grid's origin, from which the bubble's alarm 2 rebuilds its place
      // after a change of page.
      gm::SetOf(pp, V::xshift, col * Val(74));
      gm::SetOf(pp, V::yshift, row * Val(60));
      Set(self, V::N, Get(self, V::N) + Val(1));
      gm::SetOf(pp, V::n, Get(self, V::n));
      gm::SetOf(pp, V::e, Get(self, V::e));
      gm::SetOf(pp, V::N, Get(self, V::N));
      if (stored) {
        // Results are keyed by the running number, so a level inserted in the middle would shift
        // the stored results of those after it.
        readResults(self, other, pp, Get(self, V::N).Text());
      } else {
        // Without a player file the gate counts stay at the 0 set by the bubble's creation.
        gm::SetOf(pp, V::co, 0);
        gm::SetOf(pp, V::tm, 999);
      }
      Set(self, V::n, Get(self, V::n) + Val(1));
      Set(self, V::N, Get(self, V::N) + Val(1));
    }
    Set(self, V::e, Get(self, V::e) + Val(1));
    Set(self, V::n, 1);
  }
  if (stored) {
    // The second button is nested in the first: level 67 is offered only when both "sp13" and
    // "t66" are stored as completed.
    if (readReal(self, other, "COMPLETED", "sp13", 0) > 0.5) {
      Val first = instance_create(self, other, {gx + Val(316), Get(self, vview_yview, 0) + Val(290), mobj::spe1btn});
      gm::SetOf(first, V::lvl, 66);
      gm::SetOf(first, V::rm, r_epRS1);
      if (readReal(self, other, "COMPLETED", "t66", 0) > 0.5) {
        gm::SetOf(first, V::co, 1);
        Val second = instance_create(self, other, {gx + Val(316), Get(self, vview_yview, 0) + Val(290 + 67), mobj::spe1btn});
        gm::SetOf(second, V::lvl, 67);
        gm::SetOf(second, V::rm, r_epRS2);
        gm::SetOf(second, V::co, readReal(self, other, "COMPLETED", "t67", 0));
      }
    }
    ini_close(self, other);
  }
  // Has to follow the loop, since the bubble's user event 0 derives its colour and score from the
  // fields filled in there.
  gm::With(mobj::sellv, self, other, [&] { event_user(self, other, {0}); });
  giveViews(self, other, r_epRS1);
  giveViews(self, other, r_epRS2);
  // The arrows stand 310 pixels either side of the centre and differ by n: 0 on the left, 1 on the
  // right.
  gm::SetOf(instance_create(self, other, {gx - Val(274 + 23 + 13), 200, mobj::eparrow}), V::n, 0);
  gm::SetOf(instance_create(self, other, {gx + Val(274 + 23 + 13), 200, mobj::eparrow}), V::n, 1);
  // Four rows of 60, the height by which page 2 is moved up. The two starts below repeat the
  // origin used when the bubbles were created and must change with it.
  Set(self, V::yshiftmax, 240);
  Set(self, V::yshiftstart, 123);
  Set(self, V::xshiftstart, gx - Val(274 + 23));
  ini_open(self, other, {kGameFile});
  ini_write_string(self, other, {"MAIN", "version", Get(self, V::version)});
  ini_close(self, other);
  ini_open(self, other, {kPlayerFile});
  // A stored page that names neither page (an edited file) opens page 1.
  double page = readReal(self, other, "MAIN", "page", 1);
  // Must be set before the bubbles' alarms run, because they read it to choose their targets.
  Set(self, V::page, page == 2 ? 2 : 1);
  ini_close(self, other);
  if (gm::Ne(Get(self, V::page), 1)) {
    // Opens page 2 without a flight: alarm 2 picks the targets and alarm 10, which comes later in
    // index order, jumps to them. Until then the bubbles stay hidden, so page 1 does not flash up.
    gm::With(mobj::sellv, self, other, [&] {
      gm::Set(self, vvisible, 0);
      gm::Set(self, valarm, 1, 2);
      gm::Set(self, valarm, 1, 10);
    });
  }
}

void ksc_Object_title_Draw_0(CInstance* self, CInstance* other) {
  // Nothing but the plain colour is shown until load is cleared.
  if (gm::Truth(Get(self, V::load))) {
    draw_clear(self, other, {c_navy});
    return;
  }
  Val xx = viewCentre(self, other);
  Val top = Get(self, vview_yview, 0);
  drawHeading(self, other, xx, top);
  draw_set_color(self, other, {0});
  draw_set_alpha(self, other, {0.4});
  draw_roundrect(self, other, {xx - Val(273), 140, xx + Val(273), 407, 0});
  // Follows the special button's own rule of showing on page 1 only, so no empty panel is left on
  // page 2.
  if (exists(self, other, mobj::spe1btn) && gm::Eq(Get(self, V::page), 1))
    draw_roundrect(self, other, {xx + Val(273 + 6), 255, xx + Val(273 + 81), 390, 0});
  draw_set_alpha(self, other, {1});
  draw_set_font(self, other, {font0});
}

void ksc_Object_title_Mouse_55(CInstance* self, CInstance* other) { randomBackground(self, other); }

void ksc_Object_title_KeyPress_27(CInstance* self, CInstance* other) { game_end(self, other); }

namespace menus {

// An unknown name gives an index that is no room, which becomes -1; the building loops stop on
// that. Episode 3, level 2 is looked up as "ep3_2".
Val levelRoom(CInstance* self, CInstance* other, const Val& e, const Val& n) {
  Val index = asset_get_index(self, other, {Val("ep") + e.Text() + "_" + n.Text()});
  return gm::Truth(room_exists(self, other, {index})) ? index : Val(-1);
}

void giveViews(CInstance* self, CInstance* other, const Val& room) {
  // View and port have the same size, so the picture is not scaled, and -4 means that the view
  // follows no object. The change is made to the room asset and so must come before the room is
  // entered.
  room_set_view(self, other, {room, 1, 1, 0, 0, 464, 240, 0, 0, 464, 240, 0, 0, 0, 0, -4});
  room_set_view(self, other, {room, 2, 1, 0, 0, 608, 288, 0, 0, 608, 288, 0, 0, 0, 0, -4});
}

}  // namespace menus

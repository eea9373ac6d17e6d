// The two view mock-ups oMock of a level screen and the zoom between the level view (view 1) and the board
// view (view 2): each mock-up keeps its view's port corners for the small and the large layout, places
// its view at the level's start, and moves and scales the port over the 16 frames of a zoom, the board
// mock-up sliding the frame's buttons and tinting its background panel with it.
//
// Invariant: the two mock-ups' n are opposite (1 for the one whose view is large) and flip together on a
// zoom's last frame; a zoom runs while en is 0 or more.
#include "Game/LevelPlay/LevelPlay_Internal.h"
#include "Game/LevelPlay/Views_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

const gm::BuiltIn merge_color{"merge_color"};
const gm::BuiltIn floor_{"floor"};
const gm::Var vimage_xscale{"image_xscale"};
const gm::Var vimage_yscale{"image_yscale"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_xport{"view_xport"};
const gm::Var vview_yport{"view_yport"};
const gm::Var vview_wport{"view_wport"};
const gm::Var vview_hport{"view_hport"};

constexpr double kEase = 0.27;
// The frame's buttons slide by these amounts while the board is large.
constexpr double kBarSlide = 264;
constexpr double kGoSlide = 96;
constexpr double kSlowSlide = 24;

double lerp(double p, double q, double t) { return p + (q - p) * t; }
bool isBoardMockUp(CInstance* self) { return gm::Eq(Get(self, V::m), 1); }
bool isLevelMockUp(CInstance* self) { return gm::Eq(Get(self, V::m), 2); }

// Writes view k's port corner and size (the size scaled from the view's own size).
void placePort(CInstance* self, int32_t k, const Val& x, const Val& y, double scale) {
  Set(self, vview_xport, x, k);
  Set(self, vview_yport, y, k);
  Set(self, vview_wport, Val(Get(self, vview_wview, k).Real() * scale), k);
  Set(self, vview_hport, Val(Get(self, vview_hview, k).Real() * scale), k);
}

// y of every instance of object := lerp(ystart + from, ystart + to, t), ystart read from the first one.
void slide(int32_t object, double from, double to, double t) {
  Val ystart = GetOf(object, vystart);
  if (ystart.IsUndefined()) return;
  SetOf(object, vy, Val(lerp(ystart.Real() + from, ystart.Real() + to, t)));
}

// The frame's buttons and background tint (blended once the panel holds its two tints) for progress t of a zoom that the board mock-up (n before the
// zoom's end) drives; s0 and s1 are the board port's start and end scales.
void moveFrame(CInstance* self, CInstance* other, double n, double s0, double s1, double t) {
  slide(obj::nord, (s0 - 0.5) * kBarSlide, (s1 - 0.5) * kBarSlide, t);
  Val tints = GetOf(obj::mainbgr, V::u);
  if (tints.Kind() == KIND_ARRAY) {
    int32_t from = n > 0.5 ? 1 : 0;
    SetOf(obj::mainbgr, V::U, merge_color(self, other, {tints[from], tints[1 - from], Val(t)}));
  }
  slide(o::Go, -n * kGoSlide, -(1 - n) * kGoSlide, t);
  slide(obj::TGo, n * kSlowSlide, (1 - n) * kSlowSlide, t);
  slide(o::toback, -(s0 - 0.5) * kBarSlide, -(s1 - 0.5) * kBarSlide, t);
}

// Starts a zoom in every mock-up.
void startZoom(CInstance* self, CInstance* other) {
  gm::With(o::oMock, self, other, [&] {
    Set(self, V::en, Get(self, V::EN));
    Set(self, V::t, Val(0));
  });
}

bool mouseIn(CInstance* self, CInstance* other, int32_t view) {
  return Truth(gm::CallScript(ksc_Script_MouseView, self, other, {view}));
}

}  // namespace

SValue* ksc_Script_gain_fast(CInstance*, CInstance*, SValue* result, int, SValue** args) {
  double g = gm::Argument(args, 0).Real(), t = gm::Argument(args, 1).Real();
  double c = (1 / g - 2) * (1 - 2 * t);
  bool firstHalf = gm::Lt(Val(t), Val(0.5));
  return ret(result, Val(firstHalf ? t / (c + 1) : (c - t) / (c - 1)));
}

SValue* ksc_Script_Enlarge(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  double span = Get(self, V::EN).Real(), left = Get(self, V::en).Real();
  Val t = gm::CallScript(ksc_Script_gain_fast, self, other, {kEase, (span - left) / span});
  if (argc > 0) {
    t = gm::Argument(args, 0);
    Set(self, V::en, Val(0));
  }
  Set(self, V::t, t);
  double p = t.Real();
  double n = Get(self, V::n).Real();
  bool grows = !(n > 0.5);
  int32_t from = grows ? 0 : 1, to = 1 - from;
  double s0 = grows ? 0.5 : 1, s1 = grows ? 1 : 0.5;
  Set(self, vimage_xscale, Val(lerp(Get(self, V::a, from).Real(), Get(self, V::a, to).Real(), p)));
  Set(self, vimage_yscale, Val(lerp(Get(self, V::b, from).Real(), Get(self, V::b, to).Real(), p)));
  V xs[2] = {V::x1, V::x2}, ys[2] = {V::y1, V::y2};
  Set(self, vx, Val(lerp(Get(self, xs[from]).Real(), Get(self, xs[to]).Real(), p)));
  Set(self, vy, Val(lerp(Get(self, ys[from]).Real(), Get(self, ys[to]).Real(), p)));
  double scale = lerp(s0, s1, p);
  if (isLevelMockUp(self)) placePort(self, kLevelView, Get(self, vx), Get(self, vy), scale);
  if (isBoardMockUp(self)) {
    placePort(self, kBoardView, Get(self, vx), Get(self, vy), scale);
    moveFrame(self, other, n, s0, s1, p);
  }
  Set(self, V::en, Get(self, V::en) - Val(1));
  bool last = gm::Lt(Get(self, V::en), Val(0));
  if (last) Set(self, V::n, Val(grows ? 1 : 0));
  SetOf(o::Go, vimage_alpha, Val(last ? 1 : 0.2));
  SetOf(obj::TGo, vimage_alpha, Val(last ? 1 : 0.1));
  return result;
}

// A slide of both ports from the board mock-up's corner, the level port moving up to 500 pixels left
// (switched on by z, which nothing in the game sets).
SValue* ksc_Script_FinalView(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  double k = Get(self, V::k).Real();
  double p = gm::CallScript(ksc_Script_gain_fast, self, other, {kEase, (50 - k) / 50}).Real();
  Val x = Get(self, vx), y = Get(self, vy);
  Set(self, vview_xport, Val(x.Real() - lerp(0, 500, p)), kLevelView);
  Set(self, vview_yport, y, kLevelView);
  Set(self, vview_xport, x, kBoardView);
  Set(self, vview_yport, y, kBoardView);
  Set(self, V::k, Val(k - 1));
  return result;
}

void ksc_Object_oMock_Create_0(CInstance* self, CInstance*) {
  Set(self, V::EN, Val(15));
  Set(self, V::en, Val(-1));
  Set(self, V::z, Val(0));
  Set(self, V::k, Val(0));
  setAlarm(self, 0, 1);
  setAlarm(self, 1, 1);
}

// The scales of the small (index 0) and large (index 1) layout; the board mock-up names itself in mock.
void ksc_Object_oMock_Alarm_0(CInstance* self, CInstance*) {
  double xs = Get(self, vimage_xscale).Real(), ys = Get(self, vimage_yscale).Real();
  if (isBoardMockUp(self)) {
    Set(self, V::a, Val(xs), 0);
    Set(self, V::b, Val(ys), 0);
    Set(self, V::a, Val(2 * xs), 1);
    Set(self, V::b, Val(2 * ys), 1);
    gm::SetGlobal(G::mock, idOf(self));
  }
  if (isLevelMockUp(self)) {
    Set(self, V::a, Val(0.5 * xs), 0);
    Set(self, V::b, Val(0.5 * ys), 0);
    Set(self, V::a, Val(xs), 1);
    Set(self, V::b, Val(ys), 1);
  }
}

// Places the mock-up's view at the level's start (the level large, the board small) and view 0 on the
// frame; the level mock-up moves the level world to its view first. Every cnt learns the port corners.
void ksc_Object_oMock_Alarm_1(CInstance* self, CInstance* other) {
  Set(self, vx, floor_(self, other, {Get(self, vx)}));
  Set(self, vy, floor_(self, other, {Get(self, vy)}));
  int32_t view = -1;
  if (isLevelMockUp(self)) {
    view = kLevelView;
    gm::CallScript(ksc_Script_SetLv, self, other, {kLevelViewX, kLevelViewY});
    Set(self, vview_xview, Val(kLevelViewX), view);
    Set(self, vview_yview, Val(kLevelViewY), view);
    Set(self, vview_xport, Get(self, vx), view);
    Set(self, vview_yport, Get(self, vy), view);
  } else if (isBoardMockUp(self)) {
    view = kBoardView;
    Set(self, vview_xview, Val(kBoardViewX), view);
    Set(self, vview_yview, Val(kBoardViewY), view);
    Set(self, vview_xport, Get(self, vx), view);
    Set(self, vview_yport, Get(self, vy), view);
    Set(self, vview_wport, Get(self, vview_wport, view) * Val(0.5), view);
    Set(self, vview_hport, Get(self, vview_hport, view) * Val(0.5), view);
  }
  if (view >= 0) {
    Val x = Get(self, vx), y = Get(self, vy), id = idOf(self);
    gm::With(obj::cnt, self, other, [&] {
      Set(self, V::MockLv, x, view);
      Set(self, V::vp_y, y, view);
      Set(self, V::vp_x, id, view);
    });
  }
  Set(self, vview_xview, Val(kFrameViewX), kFrameView);
  Set(self, vview_yview, Val(kFrameViewY), kFrameView);
}

void ksc_Object_oMock_Step_0(CInstance* self, CInstance* other) {
  if (gm::Ge(Get(self, V::en), Val(0))) gm::CallScript(ksc_Script_Enlarge, self, other);
  if (isBoardMockUp(self) && gm::Eq(Get(self, V::z), 1) && gm::Gt(Get(self, V::k), Val(0)))
    gm::CallScript(ksc_Script_FinalView, self, other);
}

// A left press anywhere: a press into the small view zooms it large; a press into the small board also
// stops a running test run. Presses during a zoom are ignored.
void ksc_Object_oMock_Mouse_53(CInstance* self, CInstance* other) {
  if (gm::Ge(Get(self, V::en), Val(0))) return;
  bool small = gm::Eq(Get(self, V::n), 0);
  if (mouseIn(self, other, kLevelView) && isLevelMockUp(self) && small) startZoom(self, other);
  if (mouseIn(self, other, kBoardView) && isBoardMockUp(self) && small) {
    startZoom(self, other);
    if (gm::Gt(GetOf(obj::timer, V::time), Val(0))) userEvent(obj::timer, 10, self, other);
  }
}

// A press on the mock-up itself does nothing (it is never drawn).
void ksc_Object_oMock_Mouse_4(CInstance*, CInstance*) {}

// The level controller's window fit (its alarm 5, set at the level's start and whenever the window's size
// changes): view 0 is fitted to the window's shape so that it always shows the whole frame, and the level
// and board ports are centred with it. A board that is large at that moment is put back small at once.
#include "engine/core/VarStore/Variable_Scope.h"
#include "Game/LevelPlay/LevelPlay_Internal.h"
#include "Game/LevelPlay/Views_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;

namespace {

const gm::Var vview_xview{"view_xview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_xport{"view_xport"};
const gm::Var vview_wport{"view_wport"};
const gm::Var vview_hport{"view_hport"};

// True when value is the id of a live instance (not an object index or a special target).
bool liveInstance(CInstance* self, CInstance* other, const Val& value) {
  return value.Real() >= SCOPE_INSTANCE_BASE && exists(self, other, value);
}

// Moves the mock-up that drives view k to the port's new corner, its two layouts' corners with it.
void followPort(CInstance* self, CInstance* other, int32_t k) {
  Val mockUp = Get(self, V::vp_x, k);
  if (!liveInstance(self, other, mockUp)) return;
  Val port = Get(self, vview_xport, k);
  Val d = port - GetOf(mockUp, vx);
  SetOf(mockUp, V::x1, GetOf(mockUp, V::x1) + d);
  SetOf(mockUp, V::x2, GetOf(mockUp, V::x2) + d);
  SetOf(mockUp, vx, port);
}

}  // namespace

void ksc_Object_cnt_Alarm_5(CInstance* self, CInstance* other) {
  Val w = Get(self, V::_w), h = Get(self, V::_h);
  if (gm::Eq(h, Val(0))) return;
  Set(self, V::aspect_ratio, w / h);
  Val mock = gm::Global(G::mock);
  if (liveInstance(self, other, mock) && gm::Eq(GetOf(mock, V::n), Val(1)))
    gm::With(o::oMock, self, other, [&] { gm::CallScript(ksc_Script_Enlarge, self, other, {1}); });
  double aspect = Get(self, V::aspect_ratio).Real();
  bool narrow = gm::Lt(Val(aspect), Get(self, V::def_ratio));
  double height = narrow ? kFrameHeight / (aspect / Get(self, V::def_ratio).Real()) : kFrameHeight;
  Set(self, vview_hview, Val(height), kFrameView);
  Set(self, vview_hport, Val(height), kFrameView);
  Set(self, vview_wview, Val(Get(self, vview_hview, kFrameView).Real() * aspect), kFrameView);
  double width = Get(self, vview_wview, kFrameView).Real();
  Set(self, vview_wport, Val(width), kFrameView);
  double margin = (kFrameWidth - width) * 0.5;
  Set(self, vview_xview, Val(margin + kFrameViewX), kFrameView);
  for (int32_t k : {kLevelView, kBoardView})
    Set(self, vview_xport, Get(self, V::MockLv, k) - Val(narrow ? 0 : margin), k);
  for (int32_t k : {kLevelView, kBoardView}) followPort(self, other, k);
}

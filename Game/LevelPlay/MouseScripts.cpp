// Where the mouse is for the level's code: its position in the room, whether it lies inside a view, and
// whether the level view (not the board) is the main view.
#include "Game/Circuit/Circuit.h"
#include "Game/Native/Native.h"

SValue* ksc_Script_Vlevel(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace {
const gm::Var vmouse_x{"mouse_x"};
const gm::Var vmouse_y{"mouse_y"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};

SValue* give(SValue* result, const gm::Val& value) {
  if (result) {
    Value_Free(result);
    Value_Copy(result, value.Raw());
  }
  return result;
}
}  // namespace

SValue* ksc_Script_mousex(CInstance* self, CInstance*, SValue* result, int, SValue**) {
  return give(result, gm::Get(self, vmouse_x));
}

SValue* ksc_Script_mousey(CInstance* self, CInstance*, SValue* result, int, SValue**) {
  return give(result, gm::Get(self, vmouse_y));
}

// 1 when the mouse lies strictly inside the given view's area of the room, else 0.
SValue* ksc_Script_MouseView(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  int32_t v = gm::Argument(args, 0).Int();
  gm::Val mx = gm::CallScript(ksc_Script_mousex, self, other);
  gm::Val my = gm::CallScript(ksc_Script_mousey, self, other);
  gm::Val left = gm::Get(self, vview_xview, v), top = gm::Get(self, vview_yview, v);
  bool inside = gm::Lt(left, mx) && gm::Lt(mx, left + gm::Get(self, vview_wview, v)) && gm::Lt(top, my) &&
                gm::Lt(my, top + gm::Get(self, vview_hview, v));
  return give(result, gm::Val(inside ? 1 : 0));
}

// The zoom state of the second view mock-up: above 0.5 while the level view is the main view.
SValue* ksc_Script_Vlevel(CInstance*, CInstance*, SValue* result, int, SValue**) {
  gm::Val mock = gm::Global(G::m2);
  gm::Val n = mock.Real() > 0.5 ? gm::GetOf(mock, V::n) : gm::Val(0);
  return give(result, n.IsUndefined() ? gm::Val(0) : n);
}

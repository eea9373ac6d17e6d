// The view helpers beside the mouse scripts: the corner of a view's port as view 0 shows it, and the
// level scroll of a button that no room places (the whole level and its buttons moved sideways).
#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::Truth;

namespace {

const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_xport{"view_xport"};
const gm::Var vview_yport{"view_yport"};
constexpr int32_t kScrolled[] = {obj::man, o::spdbon, o::boatreal, o::ground, 67, obj::controllers, 63, obj::exel,
                                 27, o::bgr_end, 76, o::Go, o::GoAll};

}  // namespace

SValue* ksc_Script_Set_VXY(CInstance* self, CInstance*, SValue* result, int, SValue** args) {
  int32_t view = gm::Argument(args, 0).Int();
  Set(self, V::_vx, Get(self, vview_xview, 0) + Get(self, vview_xport, view));
  Set(self, V::_vy, Get(self, vview_yview, 0) + Get(self, vview_yport, view));
  return result;
}

SValue* ksc_Script_IsVALL(CInstance*, CInstance*, SValue* result, int, SValue**) { return ret(result, Val(0)); }

SValue* ksc_Script_ShiftLevel(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val dx = gm::Argument(args, 0);
  auto shift = [&](CInstance* who) {
    Set(who, vx, Get(who, vx) + dx);
    Set(who, vxstart, Get(who, vxstart) + dx);
  };
  // Every instance moves once, although some objects are listed with their parent too.
  std::vector<int32_t> moved;
  for (int32_t object : kScrolled) {
    gm::With(object, self, other, [&] {
      for (int32_t id : moved)
        if (id == gm::IdOf(self)) return;
      moved.push_back(gm::IdOf(self));
      shift(self);
      if (object == obj::controllers) {
        Val pin = Get(self, V::p1);
        if (!exists(self, other, pin)) return;
        gm::SetOf(pin, vx, GetOf(pin, vx) + dx);
        gm::SetOf(pin, vxstart, GetOf(pin, vxstart) + dx);
      }
    });
  }
  gm::With(obj::inp, self, other, [&] {
    setAlarm(self, 1, 2);
    Val linked = Get(self, V::o);
    if (!Truth(linked)) return;
    Set(self, V::cx, GetOf(linked, vx) - Val(1), 0);
    Set(self, V::cy, GetOf(linked, vy) - Val(1), 0);
  });
  gm::With(obj::cnt, self, other, [&] { Set(self, V::shift, Get(self, V::shift) + dx); });
  return result;
}

// The board menu: the button Men opens and closes a column of five entries (MenItm); an entry restarts
// the level with fresh numbering, or hands the circuit to the level controller to show as text or to
// take a pasted one. Both light up under the mouse.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::Set;
using gm::Truth;

namespace {

const gm::BuiltIn room_restart{"room_restart"};
const gm::BuiltIn floor_{"floor"};

void createMenuObject(CInstance* self) {
  Set(self, V::n, 0);
  Set(self, V::clr, 0);
  gm::Set(self, vimage_speed, 0);
}

void closeMenu(CInstance* self, CInstance* other) { destroy(obj::MenItm, self, other); }

void restartLevel(CInstance* self, CInstance* other) {
  gm::SetGlobal(G::sg, 1);
  gm::SetGlobal(G::IDP, 1);
  room_restart(self, other);
}

}  // namespace

void ksc_Object_Men_Create_0(CInstance* self, CInstance*) { createMenuObject(self); }
void ksc_Object_MenItm_Create_0(CInstance* self, CInstance*) { createMenuObject(self); }

void ksc_Object_Men_Step_0(CInstance* self, CInstance*) { gm::Set(self, vimage_index, Get(self, V::clr)); }
void ksc_Object_MenItm_Step_0(CInstance* self, CInstance*) {
  gm::Set(self, vimage_index, Get(self, V::clr) + Get(self, V::n));
}

void ksc_Object_Men_Mouse_10(CInstance* self, CInstance*) { Set(self, V::clr, 1); }
void ksc_Object_Men_Mouse_11(CInstance* self, CInstance*) { Set(self, V::clr, 0); }
void ksc_Object_MenItm_Mouse_10(CInstance* self, CInstance*) { Set(self, V::clr, 1); }
void ksc_Object_MenItm_Mouse_11(CInstance* self, CInstance*) { Set(self, V::clr, 0); }

// A press on the button: the open menu closes; a closed one opens with five entries from the bottom up.
void ksc_Object_Men_Mouse_4(CInstance* self, CInstance* other) {
  if (exists(self, other, obj::MenItm)) {
    closeMenu(self, other);
  } else {
    Val x = gm::Get(self, vx), y = gm::Get(self, vy);
    for (int32_t k = 0; k < 5; ++k) {
      Set(self, V::p, instance_create(self, other, {x, y - Val(28 * (k + 1)), obj::MenItm}));
      gm::SetOf(Get(self, V::p), V::n, 2 * k);
    }
  }
  if (exists(self, other, obj::nizcont) && Truth(gm::GetOf(obj::nizcont, V::d))) gm::SetOf(obj::nizcont, V::d, 0);
}

// A press on an entry runs it, then the menu closes.
void ksc_Object_MenItm_Mouse_4(CInstance* self, CInstance* other) {
  int32_t k = floor_(self, other, {Get(self, V::n) * Val(0.5)}).Int();
  switch (k) {
    case 1:
    case 4: restartLevel(self, other); break;
    case 2: userEvent(obj::cnt, 5, self, other); break;
    case 3: userEvent(obj::cnt, 6, self, other); break;
    default: break;
  }
  closeMenu(self, other);
}

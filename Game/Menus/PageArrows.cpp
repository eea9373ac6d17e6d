// The page arrows, left (n = 0) and right (n = 1) of the panel of the level selection (pages 1 and 2) and
// of the user-level browser (pages from 0 up). Each shows by its frame where it leads: 0 the previous
// page, 1 back to the title screen, 2 the next page, 3 nowhere. A press acts on the frame shown.
#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::GetOf;
using gm::Set;

namespace {

const gm::BuiltIn instance_destroy{"instance_destroy"};
const gm::Var vimage_index{"image_index"};
const gm::Var vroom{"room"};

constexpr int32_t uloader = 80;
constexpr int32_t usellv = 99;
constexpr int32_t r_title = 0;

// The selection screen's page flips: every bubble starts its flight, and the page shown is kept.
void flipSelection(CInstance* self, CInstance* other, const Val& page) {
  gm::SetOf(mobj::title, V::page, page);
  gm::With(mobj::sellv, self, other, [&] { gm::Set(self, valarm, 1, 2); });
  writePlayerKey(self, other, "MAIN", "page", page);
}

// The browser's page moves by one: its entries go, and its controller loads the new page next step.
void flipBrowser(CInstance* self, CInstance* other, double by) {
  gm::SetOf(uloader, V::page, GetOf(uloader, V::page) + Val(by));
  gm::With(usellv, self, other, [&] { instance_destroy(self, other); });
  gm::SetGlobal(G::page, GetOf(uloader, V::page));
  gm::SetOf(uloader, valarm, 1, 0);
}

}  // namespace

void ksc_Object_eparrow_Create_0(CInstance* self, CInstance*) {
  gm::Set(self, vimage_speed, 0);
  Set(self, V::n, 0);
}

void ksc_Object_eparrow_Step_0(CInstance* self, CInstance* other) {
  Val n = Get(self, V::n);
  if (exists(self, other, mobj::title)) {
    Val page = GetOf(mobj::title, V::page);
    gm::Set(self, vimage_index, Val(2) * n + Val(gm::Eq(page - Val(1), n) ? 1 : 0));
  } else if (exists(self, other, uloader)) {
    if (gm::Truth(n)) gm::Set(self, vimage_index, 2);
    else gm::Set(self, vimage_index, gm::Le(GetOf(uloader, V::page), 0.5) ? 1 : 0);
  }
}

void ksc_Object_eparrow_Mouse_4(CInstance* self, CInstance* other) {
  if (gm::Eq(gm::Get(self, vimage_index), 1)) {
    gm::Set(self, vroom, r_title);
    return;
  }
  Val n = Get(self, V::n);
  if (exists(self, other, mobj::title)) {
    Val page = GetOf(mobj::title, V::page);
    if (gm::Eq(n, 1) && gm::Ne(page, 2)) flipSelection(self, other, 2);
    else if (gm::Eq(n, 0) && gm::Ne(page, 1)) flipSelection(self, other, 1);
  } else if (exists(self, other, uloader)) {
    flipBrowser(self, other, gm::Truth(n) ? 1 : -1);
  }
}

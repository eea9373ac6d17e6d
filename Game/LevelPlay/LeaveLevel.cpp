// Leaving a level room: the circuit is saved, then the game goes back to where the level was chosen
// (the editor after its test run, the user-level browser from a downloaded level, else the level
// selection).
#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;

SValue* ksc_Script__toback(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  userEvent(obj::cnt, 0, self, other);
  Val target(room::r_vaultlets);
  if (gm::Truth(gm::Global(G::back_to_ed)))
    target = Val(room::r_editor);
  else if (gm::Eq(gm::Get(self, vroom), room::ep_usr))
    target = Val(room::r_ulevels);
  gm::Set(self, vroom, target);
  return result;
}

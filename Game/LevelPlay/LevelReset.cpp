// The level's reset at the stop of a run: every pin takes back the signal it had when the run started.
// The robots' and the moving level objects' return to their start joins here with the level world.
#include "Game/Circuit/Circuit.h"
#include "Game/Native/Native.h"

SValue* ksc_Script_Reset(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  gm::With(obj::inp, self, other, [&] { gm::Set(self, V::s, gm::Get(self, V::S)); });
  return result;
}

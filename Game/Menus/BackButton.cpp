// The back button of a level's board: a press leaves the level as Escape does (the circuit is saved and the
// game returns to where the level was chosen), but only while the level view is the main view (Vlevel);
// in the middle of a switch between the views, or with the board enlarged, it does nothing.
#include "Game/Menus/Menus_Internal.h"

SValue* ksc_Script_Vlevel(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script__toback(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

void ksc_Object_toback_Mouse_4(CInstance* self, CInstance* other) {
  if (gm::Truth(gm::CallScript(ksc_Script_Vlevel, self, other))) gm::CallScript(ksc_Script__toback, self, other);
}

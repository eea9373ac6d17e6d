// The two corner buttons of the menu screens: clrbtn erases the player's saved data after asking (and
// the editor's files after a second question), then restarts the game; fpsbtn switches the frame-rate
// display and keeps to the view's top-left corner. The files named here are resolved in the save area
// only: the file built-ins never reach the game's own folder for deleting.
#include <string>

#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn show_question_async{"show_question_async"};
const gm::BuiltIn show_message{"show_message"};
const gm::BuiltIn game_restart{"game_restart"};
const gm::BuiltIn ds_map_find_value{"ds_map_find_value"};
const gm::Var vasync_load{"async_load"};
const gm::Var vimage_index{"image_index"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};

const char* const kEditorFile = "localedit.ini";

void deleteIfThere(CInstance* self, CInstance* other, const Val& name) {
  if (gm::Truth(file_exists(self, other, {name}))) file_delete(self, other, {name});
}

// Deletes prefix + i + ".s" for i = 0 to last.
void deleteNumbered(CInstance* self, CInstance* other, const char* prefix, int last) {
  for (int i = 0; i <= last; ++i) deleteIfThere(self, other, Val(std::string(prefix) + std::to_string(i) + ".s"));
}

void clearedAndRestart(CInstance* self, CInstance* other) {
  show_message(self, other, {"Game info cleared!"});
  game_restart(self, other);
}

}  // namespace

void ksc_Object_clrbtn_Create_0(CInstance* self, CInstance*) {
  Set(self, V::msg, -1);
  Set(self, V::msg2, -1);
}

void ksc_Object_clrbtn_Mouse_4(CInstance* self, CInstance* other) {
  Set(self, V::msg, show_question_async(self, other, {"Clear all player data?"}));
}

// The answer to a question. A No to the second question still restarts the game: the progress is
// already gone by then, and the counters read at start-up must not outlive it.
void ksc_Object_clrbtn_Other_63(CInstance* self, CInstance* other) {
  Val load = gm::Get(self, vasync_load);
  Val id = ds_map_find_value(self, other, {load, "id"});
  bool yes = gm::Truth(ds_map_find_value(self, other, {load, "status"}));
  if (gm::Eq(id, Get(self, V::msg)) && yes) gm::Set(self, valarm, 1, 0);
  if (gm::Eq(id, Get(self, V::msg2))) {
    if (yes) {
      gm::Set(self, valarm, 1, 1);
    } else {
      Set(self, V::msg2, -1);
      clearedAndRestart(self, other);
    }
  }
}

void ksc_Object_clrbtn_Alarm_0(CInstance* self, CInstance* other) {
  deleteIfThere(self, other, kPlayerFile);
  deleteNumbered(self, other, "test", 9998);
  if (!gm::Truth(file_exists(self, other, {kEditorFile}))) {
    clearedAndRestart(self, other);
    return;
  }
  Set(self, V::msg2, show_question_async(self, other, {"Delete local level editor files?"}));
}

void ksc_Object_clrbtn_Alarm_1(CInstance* self, CInstance* other) {
  deleteIfThere(self, other, kEditorFile);
  deleteNumbered(self, other, "edt", 98);
  clearedAndRestart(self, other);
}

void ksc_Object_fpsbtn_Create_0(CInstance* self, CInstance*) { gm::Set(self, vimage_speed, 0); }

void ksc_Object_fpsbtn_Step_0(CInstance* self, CInstance*) {
  gm::Set(self, vimage_index, gm::Global(G::is_fps));
  gm::Set(self, vx, gm::Get(self, vview_xview, 0));
  gm::Set(self, vy, gm::Get(self, vview_yview, 0));
}

void ksc_Object_fpsbtn_Mouse_4(CInstance*, CInstance*) {
  gm::SetGlobal(G::is_fps, gm::Truth(gm::Global(G::is_fps)) ? 0 : 1);
}

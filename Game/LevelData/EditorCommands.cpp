// The editor's buttons and files: save the board in its level file, test-run it in ep_ed, the level list
// with loading and new levels, the level-type list, the folder prompt, the view test, the exit, and the
// floating phrases that report what a command did. Level files are "edt" + number + ".s" in the save
// area, one level text each.
#include <cstdlib>
#include <string>

#include "engine/core/Files/FileAccess.h"
#include "Game/LevelData/LevelData_Internal.h"

using namespace leveldata;
using gm::Get;
using gm::Set;

namespace {

constexpr int32_t ep_ed = 70;
constexpr int32_t ebtnl = 121;
constexpr int32_t ebtn2 = 122;
constexpr int32_t eloadl = 117;
constexpr int32_t esavel = 114;
constexpr int32_t etype = 119;
constexpr int32_t kFont0 = 0, kFont1a = 2;

const gm::Var valarm{"alarm"};
const gm::Var vroom{"room"};
const gm::Var vimage_speed{"image_speed"};
const gm::Var vvspeed{"vspeed"};
const gm::Var vfriction{"friction"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_visible{"view_visible"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vasync_load{"async_load"};

const gm::BuiltIn event_user{"event_user"};
const gm::BuiltIn ini_open{"ini_open"};
const gm::BuiltIn ini_write_string{"ini_write_string"};
const gm::BuiltIn ini_close{"ini_close"};
const gm::BuiltIn file_delete{"file_delete"};
const gm::BuiltIn draw_self{"draw_self"};
const gm::BuiltIn draw_set_font{"draw_set_font"};
const gm::BuiltIn draw_set_color{"draw_set_color"};
const gm::BuiltIn draw_text{"draw_text"};
const gm::BuiltIn get_string_async{"get_string_async"};
const gm::BuiltIn ds_map_find_value{"ds_map_find_value"};

void maybe(const gm::BuiltIn& fn, CInstance* self, CInstance* other, std::initializer_list<Val> args = {}) {
  if (fn.Index() >= 0) fn(self, other, args);
}

Val editorVar(V slot) { return gm::GetOf(ob::editor, slot); }
bool listOpen() { return gm::Truth(editorVar(V::nc)); }

void phrase(CInstance* self, CInstance* other, const Val& text) { gm::CallScript(ksc_Script_Ephr, self, other, {text}); }

// The first line of a file, or the empty text when there is none.
Val firstLineOf(CInstance* self, CInstance* other, const Val& name) {
  // A missing file and one that cannot be opened both give the empty text, so the caller has one
  // case to handle.
  if (!gm::Truth(file_exists(self, other, {name}))) return Val("");
  Val file = file_text_open_read(self, other, {name});
  if (file.Real() < 0) return Val("");
  Val line = file_text_read_string(self, other, {file});
  file_text_close(self, other, {file});
  return line;
}

// Replaces the level file whole, its line feeds written as CR LF as a text file writes them; a crash or
// a full disk during the save leaves the old file. False when the file could not be written.
bool saveLevelFile(const std::string& name, const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // Each line feed grows by one byte: "a\nb" is written as the four bytes a, CR, LF, b.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return LoadSave_WriteFile(name.c_str(), bytes.data(), bytes.size());
}

}  // namespace

// The work is in user event 0, so that erun can save in the same way without a click.
void ksc_Object_esavel_Mouse_4(CInstance* self, CInstance* other) { event_user(self, other, {0}); }

void ksc_Object_esavel_Other_10(CInstance* self, CInstance* other) {
  if (listOpen()) return;
  Set(self, V::str, gm::CallScript(ksc_Script_gen_level, self, other));
  // The number is turned into text for the file name: level 3 is saved in edt3.s.
  Set(self, V::level_to_load, Val(editorVar(V::level).Text()));
  Val name = Val("edt") + Get(self, V::level_to_load) + Val(".s");
  bool written = Get(self, V::str).Text().empty() || saveLevelFile(name.Text(), Get(self, V::str).Text());
  Val level = Val("level ") + Get(self, V::level_to_load);
  phrase(self, other, level + Val(written ? " saved" : " could not be saved!"));
}

void ksc_Object_erun_Mouse_4(CInstance* self, CInstance* other) {
  if (listOpen()) return;
  // The board is saved first, so that the level's file holds what is about to be tested.
  gm::With(esavel, self, other, [&] { event_user(self, other, {0}); });
  // On the way back the editor's Create_0 reads num and folder_to_load to open the same level
  // again.
  gm::SetGlobal(G::num, editorVar(V::level));
  gm::SetGlobal(G::folder_to_load, editorVar(V::folder));
  gm::SetGlobal(G::ntest, 555);
  gm::SetGlobal(G::back_to_ed, 1);
  // test555.s goes with the test number 555 set above. It is deleted when another level than last
  // time is tested and kept when the same one is run again. level_prev may change only after this
  // comparison.
  if (gm::Ne(gm::Global(G::level_prev), gm::Global(G::num)) && gm::Truth(file_exists(self, other, {"test555.s"})))
    file_delete(self, other, {"test555.s"});
  gm::SetGlobal(G::level_prev, editorVar(V::level));
  // The room changes one step later, in Alarm_0.
  Set(self, valarm, 1, 0);
}

void ksc_Object_erun_Alarm_0(CInstance* self, CInstance*) { Set(self, vroom, ep_ed); }

void ksc_Object_eloadl_Create_0(CInstance* self, CInstance*) {
  // This reads the editor's level, so the editor has to exist before this button is created.
  Set(self, V::level_to_load, Val(editorVar(V::level).Text()));
  Set(self, V::new_, 0);
  // After a test run num is set and the level is loaded straight away; otherwise the list opens
  // for the player to choose.
  if (gm::Truth(gm::Global(G::num)))
    Set(self, valarm, 2, 0);
  else
    Set(self, valarm, 1, 1);
}

void ksc_Object_eloadl_Mouse_4(CInstance* self, CInstance*) {
  if (!listOpen()) Set(self, valarm, 1, 1);
}

void ksc_Object_eloadl_Alarm_1(CInstance* self, CInstance* other) {
  // The list lies 500 above the board, outside what the view normally shows. The view is moved
  // first because vy0 below is read from it.
  Set(self, vview_yview, -500, 0);
  // While nc is 1 the board paints nothing and the buttons that test listOpen() do nothing.
  // Whatever closes the list has to set it back to 0.
  gm::SetOf(ob::editor, V::nc, 1);
  int32_t number = editorVar(V::number).Int();
  // The number comes from an ini file, so it is held between 0 and 1000; the loop then makes 1001
  // buttons at most.
  if (number < 0) number = 0;
  if (number > 1000) number = 1000;
  Val vx0 = Get(self, vview_xview, 0), vy0 = Get(self, vview_yview, 0);
  for (int32_t i = 0; i <= number; ++i) {
    // Ten buttons to a row, 52 apart both ways. Button 12 is in column 2 of row 1, at vx0 + 129
    // and vy0 + 107.
    Val entry = instance_create(self, other, {vx0 + Val((i % 10) * 52 + 25), vy0 + Val((i / 10) * 52 + 55), ebtnl});
    gm::SetOf(entry, V::s, i + 1);
    // The last button stands for a new level: with number 3 the buttons are 1, 2, 3 and a NEW one
    // whose s is 4.
    gm::SetOf(entry, V::new_, i == number ? 1 : 0);
  }
}

void ksc_Object_eloadl_Alarm_0(CInstance* self, CInstance* other) {
  Val level = Get(self, V::level_to_load);
  if (gm::Truth(Get(self, V::new_))) {
    // A new level is only an empty board with the next number. No level file is made until it is
    // saved.
    gm::CallScript(ksc_Script_ed_clear, self, other);
    gm::SetOf(ob::editor, V::level, Val(std::strtod(level.Text().c_str(), nullptr)));
    phrase(self, other, Val("new level:  ") + level);
    // The count is raised at once and written to the ini file, so the next list shows this level
    // as an ordinary button even if it was never saved.
    gm::SetOf(ob::editor, V::number, editorVar(V::number) + Val(1));
    ini_open(self, other, {"localedit.ini"});
    ini_write_string(self, other, {editorVar(V::folder), "number", Val(editorVar(V::number).Text())});
    ini_close(self, other);
    return;
  }
  Val str = firstLineOf(self, other, Val("edt") + level + Val(".s"));
  Set(self, V::str, str);
  // The level becomes the current one even when its file turns out to be empty, so the next save
  // goes to the number chosen.
  gm::SetOf(ob::editor, V::level, Val(std::strtod(level.Text().c_str(), nullptr)));
  if (str.IsString() && !str.Text().empty()) {
    gm::CallScript(ksc_Script_load_editor_level, self, other, {str});
    phrase(self, other, Val("level ") + level + Val(" loaded"));
  } else {
    phrase(self, other, Val("level ") + level + Val(" is empty!"));
    gm::CallScript(ksc_Script_ed_clear, self, other);
  }
  // The editor's Alarm_0 works out N and rob again from the type at the next step.
  gm::SetOf(ob::editor, valarm, 1, 0);
}

void ksc_Object_eloadl_Draw_0(CInstance* self, CInstance* other) {
  maybe(draw_self, self, other);
  // Alarm_1 puts the view at exactly -500, so this tells whether the level list is the one on
  // view; the type list moves the view elsewhere.
  if (!gm::Eq(Get(self, vview_yview, 0), -500)) return;
  maybe(draw_set_font, self, other, {kFont1a});
  maybe(draw_set_color, self, other, {32768});
  maybe(draw_text, self, other,
        {Get(self, vview_xview, 0) + Val(10), Get(self, vview_yview, 0) + Val(5), "Choose level to load. Or create a new level."});
}

void ksc_Object_ebtnl_Mouse_4(CInstance* self, CInstance* other) {
  // The choice is copied to eloadl before destroyAll, which takes this button along with the rest.
  gm::SetOf(eloadl, V::level_to_load, Val(Get(self, V::s).Text()));
  gm::SetOf(eloadl, V::new_, Get(self, V::new_));
  // Loading waits two steps, by which time the list is closed and the view is back on the board.
  gm::SetOf(eloadl, valarm, 2, 0);
  Set(self, vview_yview, 0, 0);
  destroyAll(ebtnl, self, other);
  gm::SetOf(ob::editor, V::nc, 0);
}

void ksc_Object_ebtnl_Draw_0(CInstance* self, CInstance* other) {
  maybe(draw_self, self, other);
  maybe(draw_set_font, self, other, {kFont0});
  Val x = Get(self, vx), y = Get(self, vy);
  if (gm::Truth(Get(self, V::new_))) {
    maybe(draw_set_color, self, other, {255});
    maybe(draw_text, self, other, {x + Val(5), y + Val(5), "NEW"});
    return;
  }
  maybe(draw_set_color, self, other, {0});
  maybe(draw_text, self, other, {x + Val(5), y + Val(5), Val(Get(self, V::s).Text())});
  // s is compared with the editor's own level, so the mark stays on the open level and not on the
  // one last clicked.
  if (gm::Eq(Get(self, V::s), editorVar(V::level))) {
    maybe(draw_set_color, self, other, {32768});
    maybe(draw_text, self, other, {x + Val(6), y + Val(20), "cur"});
  }
}

void ksc_Object_etype_ch_Mouse_4(CInstance*, CInstance*) {
  if (!listOpen()) gm::SetOf(etype, valarm, 1, 1);
}

void ksc_Object_etype_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, 0); }
// The picture is read from the editor on each step, so whatever changes the type need not tell
// this button.
void ksc_Object_etype_Step_0(CInstance* self, CInstance*) { Set(self, vimage_index, editorVar(V::type)); }
void ksc_Object_etype_Mouse_4(CInstance* self, CInstance*) {
  if (!listOpen()) Set(self, valarm, 1, 1);
}

void ksc_Object_etype_Alarm_1(CInstance* self, CInstance* other) {
  // The list opens 150 above where the view stands. The buttons below are placed from the moved
  // view, so this has to come first.
  Set(self, vview_yview, Get(self, vview_yview, 0) - Val(150), 0);
  gm::SetOf(ob::editor, V::nc, 1);
  int32_t all = editorVar(V::ALL).Int(), rt = editorVar(V::RT).Int();
  // A count outside 0 to 64 is replaced by 19, the value the editor's Create_0 sets, which bounds
  // the number of buttons.
  if (all < 0 || all > 64) all = 19;
  int32_t column = 0, row = 0;
  for (int32_t i = 0; i < all; ++i) {
    Val b = instance_create(self, other, {Val(column * 55 + 65), Get(self, vview_yview, 0) + Val(15 + row * 60), ebtn2});
    ++column;
    // The row breaks after the first RT types. With RT 7, type 6 ends the first row and type 7
    // starts the second at x 65, 15 + 60 = 75 below the view's top.
    if (i == rt - 1) {
      ++row;
      column = 0;
    }
    gm::SetOf(b, V::t, i);
    gm::SetOf(b, vimage_index, i);
    // The current type stands 5 higher than the others to mark it.
    if (gm::Eq(editorVar(V::type), i)) gm::SetOf(b, vy, gm::GetOf(b, vy) - Val(5));
  }
}

void ksc_Object_ebtn2_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, 0); }

void ksc_Object_ebtn2_Mouse_4(CInstance* self, CInstance* other) {
  Set(self, vview_yview, 0, 0);
  // The type is taken over before the buttons, this one included, are destroyed. Alarm 0 then
  // brings N and rob into line with it.
  gm::SetOf(ob::editor, V::type, Get(self, V::t));
  destroyAll(ebtn2, self, other);
  gm::SetOf(ob::editor, V::nc, 0);
  gm::SetOf(ob::editor, valarm, 1, 0);
  gm::SetGlobal(G::cen, 0);
}

void ksc_Object_ephrase_Create_0(CInstance* self, CInstance*) {
  // The phrase lives 30 steps. It starts upward at 3 a step and friction takes 0.3 off each step,
  // so it comes to rest after about ten and stands still for the others.
  Set(self, valarm, 30, 0);
  Set(self, vvspeed, -3);
  Set(self, vfriction, 0.3);
  Set(self, valarm, 1, 1);
}

void ksc_Object_ephrase_Alarm_1(CInstance* self, CInstance*) {
  // With the board's second view on show the phrase is moved 50 down. The test comes one step
  // after creation.
  if (gm::Truth(Get(self, vview_visible, 1))) Set(self, vy, Get(self, vy) + Val(50));
}

void ksc_Object_ephrase_Alarm_0(CInstance* self, CInstance* other) { instance_destroy(self, other); }

void ksc_Object_ephrase_Draw_0(CInstance* self, CInstance* other) {
  Val x = Get(self, vx), y = Get(self, vy);
  maybe(draw_set_color, self, other, {8388608});
  maybe(draw_text, self, other, {x + Val(1), y + Val(1), Get(self, V::s)});
  maybe(draw_set_color, self, other, {16776960});
  maybe(draw_text, self, other, {x, y, Get(self, V::s)});
}

void ksc_Object_eback_Mouse_4(CInstance* self, CInstance*) { Set(self, vroom, r_title); }

void ksc_Object_esetfold_Create_0(CInstance* self, CInstance*) {
  Set(self, V::F_, "");
  Set(self, V::A, 0);
}

void ksc_Object_esetfold_Mouse_4(CInstance* self, CInstance* other) {
  // The call returns at once with the number of the request; the answer comes later, in Other_63.
  Set(self, V::A, get_string_async(self, other, {"Enert folder name.", editorVar(V::folder)}));
}

void ksc_Object_esetfold_Other_63(CInstance* self, CInstance* other) {
  Val map = Get(self, vasync_load);
  // Other dialogs end in this same event, so the number tells whether the answer belongs to this
  // prompt.
  if (!gm::Eq(ds_map_find_value(self, other, {map, "id"}), Get(self, V::A))) return;
  // A cancelled prompt has a false status. Like an empty answer, it leaves the folder as it was.
  if (!gm::Truth(ds_map_find_value(self, other, {map, "status"}))) return;
  Val answer = ds_map_find_value(self, other, {map, "result"});
  if (!answer.IsString() || answer.Text().empty()) return;
  Set(self, V::F_, answer);
  event_user(self, other, {0});
}

// The folder answered: level 1 is loaded from its file at the next step (never made new, which would
// clear the board under a number that may hold a saved level) and the folder is kept as the current one.
void ksc_Object_esetfold_Other_10(CInstance* self, CInstance* other) {
  gm::SetOf(ob::editor, V::folder, Get(self, V::F_));
  gm::SetOf(eloadl, V::level_to_load, "1");
  gm::SetOf(eloadl, V::new_, 0);
  gm::SetOf(eloadl, valarm, 1, 0);
  ini_open(self, other, {"localedit.ini"});
  ini_write_string(self, other, {"FOLDERS", "cur", Get(self, V::F_)});
  ini_close(self, other);
}

// View 0 shows the board's rows from its corner, keeping the window's proportions; with a window of
// height 0 the view keeps its width.
void ksc_Object_et_testv_Mouse_4(CInstance* self, CInstance*) {
  if (listOpen()) return;
  Set(self, vview_xview, gm::GetOf(ob::ebgr, vx), 0);
  Set(self, vview_yview, gm::GetOf(ob::ebgr, vy), 0);
  // bu is the editor's count of rows, 15, and a cell is 16 high, so the view becomes 240 high.
  Set(self, vview_hview, editorVar(V::bu) * Val(16), 0);
  Val height = editorVar(V::_h);
  if (!gm::Eq(height, 0)) Set(self, vview_wview, Get(self, vview_hview, 0) / height * Get(self, vview_wview, 0), 0);
}

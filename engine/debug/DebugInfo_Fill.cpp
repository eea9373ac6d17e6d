// Filling the globals, instances and locals windows from the game.
#include "engine/debug/DebugInfo_Fill.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/debug/DebugInfo_Window.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Names.h"

namespace {

// mouse_button is listed twice.
constexpr const char* kGlobalRows[kDebugGlobalFixedRows] = {
    "mouse_x",        "mouse_y",           "mouse_button",      "mouse_button",     "mouse_lastbutton",
    "keyboard_key",   "keyboard_lastkey",  "keyboard_lastchar", "keyboard_string",  "score",
    "lives",          "health",            "room",              "room_width",       "room_height",
    "room_speed",     "room_persistent",   "cursor_sprite",     "working_directory", "temp_directory",
    "program_directory", "secure_mode",    "error_occurred",    "error_last"};

// The number of names must equal kDebugLocalFixedRows. A shorter list would still compile but
// leave null names at the end, and fillFixed turns each name into a string.
constexpr const char* kLocalRows[kDebugLocalFixedRows] = {
    "x", "y", "direction", "speed", "hspeed", "vspeed", "friction", "gravity", "gravity_direction", "id",
    "object_index", "sprite_index", "image_index", "image_angle", "image_speed", "image_scale", "image_alpha",
    "mask_index", "solid", "visible", "persistent", "depth", "path_index", "path_position", "path_orientation",
    "path_scale", "phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity",
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_bullet",
    "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_dynamic",
    "phy_kinematic", "phy_sleeping", "phy_collision_points", "phy_collision_x", "phy_collision_y",
    "phy_col_normal_x", "phy_col_normal_y"};

// A built-in variable's value on the instance as the windows show it; "0" for a name without one.
std::string builtInText(const char* name, CInstance* instance) {
  const SBuiltInVariable* v = Variable_GetBuiltIn(Variable_FindBuiltIn(name));
  // Covers both a name that is not in the table and an entry that cannot be read.
  if (!v || !v->getter) return "0";
  SValue value{};
  std::string text = "0";
  // When the getter reports failure the text stays "0"; when it succeeds, the formatter replaces
  // it, with an empty text for a kind it does not show.
  if (v->getter(instance, -1, &value)) Debug_FormatValue(&text, &value);
  Value_Free(&value);
  return text;
}

// Appends a variable list's names and values from row on (bucket order, chain order); gives the next row.
int32_t fillVariables(CDebugInfoWindow* window, const CVariableList* list, int32_t row) {
  // Without a list the row passes through unchanged, so the caller's Truncate still gets the right
  // count.
  if (!list) return row;
  std::string text;
  std::vector<const SVariableNode*> order;
  list->BucketOrder(&order);
  for (const SVariableNode* node : order) {
    window->SetRow(0, row, Code_Variable_GetName(node->id));
    Debug_FormatValue(&text, &node->value);
    window->SetRow(1, row, text);
    ++row;
  }
  return row;
}

// Writes the names and values from row 0 and returns the row after them, where fillVariables goes
// on. SetRow leaves equal texts alone, so refilling with the same values does not mark the window
// changed.
int32_t fillFixed(CDebugInfoWindow* window, const char* const* names, int32_t count, CInstance* instance) {
  for (int32_t row = 0; row < count; ++row) {
    window->SetRow(0, row, names[row]);
    window->SetRow(1, row, builtInText(names[row], instance));
  }
  return count;
}

}  // namespace

// A null instance counts as not live, so callers can pass a lookup result directly.
bool Debug_IsLive(const CInstance* instance) { return instance && !instance->destroyed && !instance->deactivated; }

// Walks the current room's active list and gives null when there is no room. Because dead
// instances are skipped, an id whose instance was destroyed is treated as not found.
CInstance* Debug_FindInstanceById(int32_t id) {
  CRoom* room = Room_GetCurrent();
  for (CInstance* in = room ? room->activeFirst : nullptr; in; in = in->next)
    if (Debug_IsLive(in) && in->id == id) return in;
  return nullptr;
}

CInstance* Debug_FindInstanceByIdOrName(const char* text) {
  if (!text || !*text) return nullptr;
  int32_t id = -1;
  std::string name;
  // One of the two outputs is a filler: for "100012" the id decides, for "obj_ball" the object
  // name does and the first live instance of that object is returned.
  DebugInfo_ParseInstanceText(text, &id, &name);
  CRoom* room = Room_GetCurrent();
  for (CInstance* in = room ? room->activeFirst : nullptr; in; in = in->next)
    if (Debug_IsLive(in) && (in->id == id || name == Object_GetName(in->object_index))) return in;
  return nullptr;
}

void DebugGlobals_Fill(CDebugInfoWindow* window, CInstance* scratch) {
  // The guard comes before the first getter, since reading a built-in variable can raise an error.
  DebugQuietErrors quiet;
  int32_t row = fillFixed(window, kGlobalRows, kDebugGlobalFixedRows, scratch);
  row = fillVariables(window, Variable_Globals(), row);
  // Drops rows left from an earlier, longer fill: with 24 fixed rows and globals falling from 10
  // to 7, rows 31 to 33 go.
  window->Truncate(row);
  // An error raised by a getter must not stay flagged once the window is filled.
  Error_ClearFlag();
}

void DebugInstances_Fill(CDebugInfoWindow* window) {
  int32_t row = 0;
  CRoom* room = Room_GetCurrent();
  for (CInstance* in = room ? room->activeFirst : nullptr; in; in = in->next) {
    // Skipping does not advance the row, so the listed instances stay without gaps.
    if (!Debug_IsLive(in)) continue;
    // Writing the first column grows all three lists, so the columns stay level even before the
    // next two are set.
    window->SetRow(0, row, std::to_string(in->id));
    window->SetRow(1, row, Object_GetName(in->object_index));
    window->SetRow(2, row, Sprite_GetName(in->sprite_index));
    ++row;
  }
  window->Truncate(row);
}

// The instance is looked up by id on each fill rather than kept as a pointer, so a window whose
// instance has been destroyed empties itself instead of reading it.
void DebugLocals_Fill(CDebugInfoWindow* window) {
  CInstance* in = Debug_FindInstanceById(window->state.instanceId);
  if (!in) {
    window->Truncate(0);
    return;
  }
  DebugQuietErrors quiet;
  int32_t row = fillFixed(window, kLocalRows, kDebugLocalFixedRows, in);
  // Instances of compiled code keep their variables in slots that carry no names.
  if (!in->Slots()) row = fillVariables(window, in->variables, row);
  window->Truncate(row);
  Error_ClearFlag();
}

void DebugLocals_SetTitle(CDebugInfoWindow* window, CInstance* instance) {
  // Has to be set before the fill at the end, which finds its instance through this id.
  window->state.instanceId = instance ? instance->id : -1;
  const char* name = instance ? Object_GetName(instance->object_index) : "Unknown";
  char title[512];
  // Gives for example "Instance Var: obj_ball (100012)"; a longer name is cut to fit the buffer.
  std::snprintf(title, sizeof title, "Instance Var: %s (%d)", name, window->state.instanceId);
  window->title = title;
  DebugLocals_Fill(window);
}

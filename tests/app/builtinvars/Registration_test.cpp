// The registration of the built-in variables: every name once, in the order of the tables (instance
// variables first, the platform's six last), and which of them can be assigned.
#include <set>
#include <string>
#include <vector>

#include "BuiltInVarsTestSupport.h"
#include "engine/net/Networking/OS_Variables.h"

namespace {

using builtinvarstest::BuiltInVarTest;

// Holds the built-in variable table to literal lists of names. kInstanceNames followed by
// kGlobalNames gives the expected name at each index, and kReadOnly gives the names that must come
// without a setter. The first two tests walk the table by index up to Variable_BuiltInCount(); the
// last reads platform values by name and checks how a release text becomes a version number.
// Adding, moving or removing a registered variable needs the same edit at the same position here,
// plus an entry in kReadOnly when it cannot be assigned.
const std::vector<std::string> kInstanceNames = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed", "friction",
    "gravity", "gravity_direction", "object_index", "id", "alarm", "solid", "visible", "persistent", "depth",
    "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "sprite_index", "image_index", "image_single",
    "image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset", "image_xscale",
    "image_yscale", "image_angle", "image_alpha", "image_blend", "image_speed", "mask_index", "path_index",
    "path_position", "path_positionprevious", "path_speed", "path_scale", "path_orientation", "path_endaction",
    "timeline_index", "timeline_position", "timeline_speed", "timeline_running", "timeline_loop", "async_load",
    "iap_data", "phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity",
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping",
    "phy_linear_damping", "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia",
    "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping",
    "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points", "phy_collision_x",
    "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled"};

// These continue the index run of the list above: with 84 instance names at 0 to 83,
// argument_relative is expected at 84. Both spellings, such as background_color and
// background_colour, are entries of their own.
const std::vector<std::string> kGlobalNames = {
    "argument_relative", "argument", "argument0", "argument1", "argument2", "argument3", "argument4", "argument5",
    "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12", "argument13",
    "argument14", "argument15", "argument_count", "debug_mode", "room", "room_first", "room_last",
    "transition_kind", "transition_steps", "score", "lives", "health", "game_id", "game_guid",
    "working_directory", "temp_directory", "program_directory", "instance_count", "instance_id", "room_width",
    "room_height", "room_caption", "room_speed", "room_persistent", "background_color", "background_showcolor",
    "background_colour", "background_showcolour", "background_visible", "background_foreground",
    "background_index", "background_x", "background_y", "background_width", "background_height",
    "background_htiled", "background_vtiled", "background_xscale", "background_yscale", "background_hspeed",
    "background_vspeed", "background_blend", "background_alpha", "view_enabled", "view_current", "view_visible",
    "view_xview", "view_yview", "view_wview", "view_hview", "view_xport", "view_yport", "view_wport", "view_hport",
    "view_angle", "view_hborder", "view_vborder", "view_hspeed", "view_vspeed", "view_object", "view_surface_id",
    "mouse_x", "mouse_y", "mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey",
    "keyboard_lastchar", "keyboard_string", "cursor_sprite", "show_score", "show_lives", "show_health",
    "caption_score", "caption_lives", "caption_health", "fps", "fps_real", "current_time", "current_year",
    "current_month", "current_day", "current_weekday", "current_hour", "current_minute", "current_second",
    "event_type", "event_number", "event_object", "event_action", "secure_mode", "error_occurred", "error_last",
    "application_surface", "os_type", "os_device", "os_version", "os_browser", "browser_width", "browser_height"};

// Every variable that has no setter.
const std::set<std::string> kReadOnly = {
    "object_index", "id", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "image_number", "sprite_width",
    "sprite_height", "sprite_xoffset", "sprite_yoffset", "path_index", "async_load", "iap_data", "phy_mass",
    "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping",
    "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points", "phy_collision_x",
    "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled",
    "argument_relative", "argument_count", "debug_mode", "room_first", "room_last", "game_id", "game_guid",
    "working_directory", "temp_directory", "program_directory", "instance_count", "instance_id", "room_width",
    "room_height", "background_width", "background_height", "view_current", "mouse_x", "mouse_y", "fps",
    "fps_real", "current_time", "current_year", "current_month", "current_day", "current_weekday",
    "current_hour", "current_minute", "current_second", "event_type", "event_number", "event_object",
    "event_action", "secure_mode", "application_surface", "os_type", "os_device", "os_version", "os_browser",
    "browser_width", "browser_height"};

TEST_F(BuiltInVarTest, RegistersInstanceVariablesFirstThenTheGlobalOnesInTableOrder) {
  std::vector<std::string> expected = kInstanceNames;
  expected.insert(expected.end(), kGlobalNames.begin(), kGlobalNames.end());
  std::vector<std::string> actual;
  for (int32_t i = 0; i < Variable_BuiltInCount(); ++i) actual.emplace_back(Variable_BuiltInName(i));
  // Comparing whole vectors checks count and order together: one extra, missing or swapped name
  // fails.
  EXPECT_EQ(actual, expected);
  // A set drops repeats, so the sizes match only when no name occurs twice. The comparison above
  // would miss a repeat that is also in the expected lists.
  EXPECT_EQ(std::set<std::string>(actual.begin(), actual.end()).size(), actual.size()) << "a name twice";
  // Registering again starts from an empty table.
  Variable_BuiltIn_Init();
  // If the second registration appended to the first, the count would be twice the expected size.
  EXPECT_EQ(Variable_BuiltInCount(), static_cast<int32_t>(expected.size()));
  // x heads kInstanceNames, so its index must be 0 again; this checks lookup by name as well as
  // the count.
  EXPECT_EQ(Variable_FindBuiltIn("x"), 0);
}

TEST_F(BuiltInVarTest, ExactlyTheReadOnlyVariablesLackASetter) {
  for (int32_t i = 0; i < Variable_BuiltInCount(); ++i) {
    const SBuiltInVariable* entry = Variable_GetBuiltIn(i);
    ASSERT_NE(entry->getter, nullptr) << entry->name;
    bool readOnly = kReadOnly.count(entry->name) != 0;
    // Comparing two bools catches both mistakes: a listed name that has a setter and an unlisted
    // one that lacks it.
    EXPECT_EQ(entry->setter == nullptr, readOnly) << entry->name;
    // canSet is stored apart from the setter pointer, so both must agree with the list.
    EXPECT_EQ(entry->canSet, !readOnly) << entry->name;
  }
}

TEST_F(BuiltInVarTest, PlatformVariablesDescribeANonBrowserDesktop) {
  EXPECT_EQ(Get("os_type"), 0);
  EXPECT_EQ(Get("os_device"), -1);
  EXPECT_EQ(Get("os_browser"), -1);
  EXPECT_EQ(Get("browser_width"), Runner_WindowWidth());
  struct Case {
    const char* release;
    int32_t version;
  };
  // The version is major * 65536 + minor, with later parts ignored: 6.1.7601 gives 6 * 65536 + 1 =
  // 393217. A missing minor counts as 0. Null, empty text, a start that is no number and a major
  // too large for 32 bits all give -1.
  for (Case c : {Case{"6.1.7601", 393217}, Case{"5.10.0-21-amd64", 5 * 65536 + 10}, Case{"6", 6 * 65536},
                 Case{"", -1}, Case{"x.1", -1}, Case{nullptr, -1}, Case{"99999999999.1", -1}}) {
    // Null is replaced in the message because streaming a null char pointer is undefined.
    EXPECT_EQ(OS_VersionFromRelease(c.release), c.version) << (c.release ? c.release : "null");
  }
  // The value depends on the machine running the test, so only its sign is checked; this still
  // rules out the -1 of a release that cannot be parsed.
  EXPECT_GT(Get("os_version"), 0);
}

}  // namespace

// What the menu screens share: the objects they create and read, the built-ins they call, resolved once,
// and the short forms of the player-file access (every access opens the file, reads or writes a few keys
// and closes it again within the event).
#pragma once
#include "Game/Native/Native.h"

namespace menus {

// The script colours the menu screens use (red in the low byte), and the 800 : 432 layout's ratio.
inline constexpr double c_aqua = 16776960;
inline constexpr double c_blue = 16711680;
inline constexpr double c_fuchsia = 16711935;
inline constexpr double c_lime = 65280;
inline constexpr double c_navy = 8388608;
inline constexpr double c_olive = 32896;
inline constexpr double c_red = 255;
inline constexpr double c_teal = 8421376;
inline constexpr double c_white = 16777215;
inline constexpr double c_yellow = 65535;
inline constexpr double kButtonBlue = 16666162;
inline constexpr double kDefRatio = 1.85185185185185;


using gm::Val;

namespace mobj {
inline constexpr int32_t title2 = 43;
inline constexpr int32_t title = 44;
inline constexpr int32_t mbutton = 45;
inline constexpr int32_t black = 46;
inline constexpr int32_t clrbtn = 47;
inline constexpr int32_t fpsbtn = 48;
inline constexpr int32_t sellv = 49;
inline constexpr int32_t eparrow = 52;
inline constexpr int32_t bbox = 53;
inline constexpr int32_t bbox2 = 54;
inline constexpr int32_t testn = 55;
inline constexpr int32_t spe1btn = 56;
}  // namespace mobj

inline constexpr double font0 = 0;
inline constexpr double font1 = 1;
inline constexpr double s_bbox = 114;

inline const char* const kPlayerFile = "player.ini";
inline const char* const kGameFile = "game.ini";

inline const gm::BuiltIn instance_create{"instance_create"};
inline const gm::BuiltIn instance_exists{"instance_exists"};
inline const gm::BuiltIn ini_open{"ini_open"};
inline const gm::BuiltIn ini_close{"ini_close"};
inline const gm::BuiltIn ini_read_real{"ini_read_real"};
inline const gm::BuiltIn ini_write_string{"ini_write_string"};
inline const gm::BuiltIn file_exists{"file_exists"};
inline const gm::BuiltIn file_delete{"file_delete"};
inline const gm::BuiltIn string_{"string"};
inline const gm::BuiltIn floor_{"floor"};
inline const gm::BuiltIn merge_color{"merge_color"};
inline const gm::BuiltIn draw_set_color{"draw_set_color"};
inline const gm::BuiltIn draw_set_font{"draw_set_font"};
inline const gm::BuiltIn draw_set_halign{"draw_set_halign"};
inline const gm::BuiltIn draw_text{"draw_text"};
inline const gm::BuiltIn draw_sprite{"draw_sprite"};
inline const gm::BuiltIn draw_clear{"draw_clear"};

inline const gm::Var vx{"x"};
inline const gm::Var vy{"y"};
inline const gm::Var valarm{"alarm"};
inline const gm::Var vimage_speed{"image_speed"};

inline bool exists(CInstance* self, CInstance* other, const Val& target) {
  return gm::Truth(instance_exists(self, other, {target}));
}

// One key of an ini file read as a number, the file opened and closed around it by the caller.
inline double readReal(CInstance* self, CInstance* other, const char* section, const char* key, double dflt) {
  return ini_read_real(self, other, {section, key, dflt}).Real();
}

// Writes one value of "player.ini" as text (`string` of a number), opening and closing the file.
inline void writePlayerKey(CInstance* self, CInstance* other, const char* section, const char* key, const Val& value) {
  ini_open(self, other, {kPlayerFile});
  ini_write_string(self, other, {section, key, string_(self, other, {value})});
  ini_close(self, other);
}

// The game mode as stored may come from an edited file: only 0, 1 and 2 name a mode.
inline bool isMode(double mode) { return mode == 0 || mode == 1 || mode == 2; }

// The heading's texts and the window watch's first sizes, with the view fit two steps later.
void startHeading(CInstance* self, CInstance* other);
// The middle button's colour picker: a random background colour (a real, not rounded), its number shown
// in the window's caption.
void randomBackground(CInstance* self, CInstance* other);
// View 0's horizontal centre.
Val viewCentre(CInstance* self, CInstance* other);
// The two-line heading of the title and selection screens (the instance's str and str2, each over its
// shadow) centred on xx below top, with the frame rate beside its button when that is shown.
void drawHeading(CInstance* self, CInstance* other, const Val& xx, const Val& top);
// The level room of episode e, level n; -1 when the game has none.
Val levelRoom(CInstance* self, CInstance* other, const Val& e, const Val& n);
// Views 1 (464 x 240) and 2 (608 x 288) of a level room: the level and board views.
void giveViews(CInstance* self, CInstance* other, const Val& room);

}  // namespace menus

// The title screen's window watch and view fit, which the selection screen shares.
void ksc_Object_title2_Step_0(CInstance* self, CInstance* other);
void ksc_Object_title2_Alarm_5(CInstance* self, CInstance* other);

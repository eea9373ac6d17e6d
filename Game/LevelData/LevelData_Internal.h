// What the level data files share: object indices, the built-ins they call, and small helpers.
#pragma once
#include "Game/LevelData/LevelData.h"
#include "Game/LevelData/LevelText.h"
#include "Game/Native/Native.h"

namespace leveldata {

using gm::Val;

inline constexpr double kNoone = -4;

// Object indices of the level world, the editor and the browser.
namespace ob {
inline constexpr int32_t timer_time1 = 16;
inline constexpr int32_t timer_btn = 17;
inline constexpr int32_t timer_bonus = 18;
inline constexpr int32_t timer_fuel = 19;
inline constexpr int32_t timer_wall = 20;
inline constexpr int32_t bgr = 27;
inline constexpr int32_t exel = 58;
inline constexpr int32_t spdbon = 60;
inline constexpr int32_t jbonus = 61;
inline constexpr int32_t wall = 63;
inline constexpr int32_t man = 65;
inline constexpr int32_t chap = 66;
inline constexpr int32_t water = 67;
inline constexpr int32_t ugreen = 69;
inline constexpr int32_t ublue = 70;
inline constexpr int32_t ured = 71;
inline constexpr int32_t upurple = 72;
inline constexpr int32_t uteal = 73;
inline constexpr int32_t uyellow = 74;
inline constexpr int32_t uloader = 80;
inline constexpr int32_t usellv = 99;
inline constexpr int32_t epublish = 100;
inline constexpr int32_t editor = 101;
inline constexpr int32_t editorpar = 102;
inline constexpr int32_t ebgr = 104;
inline constexpr int32_t e_wall = 105;
inline constexpr int32_t e_water = 106;
inline constexpr int32_t e_color = 107;
inline constexpr int32_t e_bon = 108;
inline constexpr int32_t e_spdbon = 109;
inline constexpr int32_t e_rob = 110;
inline constexpr int32_t e_chap = 111;
inline constexpr int32_t e_flag = 112;
inline constexpr int32_t ephrase = 123;
}  // namespace ob

inline constexpr int32_t ep_usr = 71;
inline constexpr int32_t r_title = 0;

// The editor object and the play object of each marker (index 0 unused; the floors by colour below).
inline constexpr int32_t kEditorObject[9] = {-4, ob::e_wall, ob::e_rob, ob::e_flag, ob::e_water,
                                             ob::e_color, ob::e_chap, ob::e_bon, ob::e_spdbon};
inline constexpr int32_t kPlayObject[9] = {-4, ob::wall, ob::man, ob::exel, ob::water, -4, ob::chap, ob::spdbon, ob::jbonus};
inline constexpr int32_t kFloorObject[6] = {ob::ured, ob::ugreen, ob::ublue, ob::upurple, ob::uteal, ob::uyellow};

inline const gm::BuiltIn instance_create{"instance_create"};
inline const gm::BuiltIn instance_destroy{"instance_destroy"};
inline const gm::BuiltIn ds_list_create{"ds_list_create"};
inline const gm::BuiltIn ds_list_add{"ds_list_add"};
inline const gm::BuiltIn ds_list_size{"ds_list_size"};
inline const gm::BuiltIn ds_list_find_value{"ds_list_find_value"};
inline const gm::BuiltIn ds_list_destroy{"ds_list_destroy"};
inline const gm::BuiltIn ds_exists{"ds_exists"};
inline const gm::BuiltIn file_exists{"file_exists"};
inline const gm::BuiltIn file_text_open_read{"file_text_open_read"};
inline const gm::BuiltIn file_text_read_string{"file_text_read_string"};
inline const gm::BuiltIn file_text_close{"file_text_close"};

inline const gm::Var vx{"x"};
inline const gm::Var vy{"y"};
inline const gm::Var vxstart{"xstart"};
inline const gm::Var vystart{"ystart"};
inline const gm::Var vimage_index{"image_index"};

// Writes a script's result.
inline SValue* ret(SValue* result, const Val& value) {
  if (result) {
    Value_Free(result);
    Value_Copy(result, value.Raw());
  }
  return result;
}

// `with (target) instance_destroy()`.
inline void destroyAll(const Val& target, CInstance* self, CInstance* other) {
  gm::With(target, self, other, [&] { instance_destroy(self, other); });
}

// The argument as a text (a real as `string` writes it; an undefined argument as the empty text).
inline std::string textArgument(SValue** args, int argc, int index) {
  if (index >= argc) return {};
  Val v = gm::Argument(args, index);
  return v.IsString() ? v.Text() : std::string();
}

}  // namespace leveldata

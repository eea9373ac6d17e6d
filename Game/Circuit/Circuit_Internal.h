// What the circuit's files share: the built-ins they call, resolved once, and small helpers over the
// native layer (an instance's id as a value, the `with` forms the scripts use, a script's result).
#pragma once
#include "Game/Circuit/Circuit.h"
#include "Game/Native/Native.h"

namespace circuit {

using gm::Val;

inline constexpr double kNoone = -4;
inline constexpr double c_black = 0;
inline constexpr double c_red = 255;
inline constexpr double c_green = 32768;
inline constexpr double c_lime = 65280;
inline constexpr double c_yellow = 65535;
inline constexpr double c_navy = 8388608;
inline constexpr double c_teal = 8421376;
inline constexpr double c_aqua = 16776960;
inline constexpr double c_white = 16777215;
inline constexpr double ds_type_list = 2;
inline constexpr double kRunStep = 0.0333333333333333;

inline const gm::BuiltIn instance_create{"instance_create"};
inline const gm::BuiltIn instance_destroy{"instance_destroy"};
inline const gm::BuiltIn instance_exists{"instance_exists"};
inline const gm::BuiltIn instance_number{"instance_number"};
inline const gm::BuiltIn instance_find{"instance_find"};
inline const gm::BuiltIn instance_position{"instance_position"};
inline const gm::BuiltIn place_meeting{"place_meeting"};
inline const gm::BuiltIn object_get_parent{"object_get_parent"};
inline const gm::BuiltIn event_user{"event_user"};
inline const gm::BuiltIn event_inherited{"event_inherited"};
inline const gm::BuiltIn show_message{"show_message"};
inline const gm::BuiltIn merge_color{"merge_color"};
inline const gm::BuiltIn draw_set_color{"draw_set_color"};
inline const gm::BuiltIn draw_rectangle{"draw_rectangle"};
inline const gm::BuiltIn draw_line_width{"draw_line_width"};
inline const gm::BuiltIn draw_sprite{"draw_sprite"};
inline const gm::BuiltIn draw_set_font{"draw_set_font"};
inline const gm::BuiltIn draw_set_halign{"draw_set_halign"};
inline const gm::BuiltIn draw_text{"draw_text"};
inline const gm::BuiltIn ds_exists{"ds_exists"};
inline const gm::BuiltIn ds_list_destroy{"ds_list_destroy"};

inline const gm::Var vx{"x"};
inline const gm::Var vy{"y"};
inline const gm::Var vxstart{"xstart"};
inline const gm::Var vystart{"ystart"};
inline const gm::Var vimage_index{"image_index"};
inline const gm::Var vimage_speed{"image_speed"};
inline const gm::Var vsprite_index{"sprite_index"};
inline const gm::Var vobject_index{"object_index"};
inline const gm::Var valarm{"alarm"};

inline Val idOf(const CInstance* instance) { return Val(instance ? static_cast<double>(gm::IdOf(instance)) : kNoone); }

// True when the value names a live instance (or an object with one).
inline bool exists(CInstance* self, CInstance* other, const Val& target) {
  return gm::Truth(instance_exists(self, other, {target}));
}

// `with (target) event_user(k)`.
inline void userEvent(const Val& target, int k, CInstance* self, CInstance* other) {
  gm::With(target, self, other, [&] { event_user(self, other, {k}); });
}

// `with (target) instance_destroy()`.
inline void destroy(const Val& target, CInstance* self, CInstance* other) {
  gm::With(target, self, other, [&] { instance_destroy(self, other); });
}

// A built-in that the engine may not offer yet (drawing of text): called only when it resolves.
inline void callIfPresent(const gm::BuiltIn& fn, CInstance* self, CInstance* other, std::initializer_list<Val> args) {
  if (fn.Index() >= 0) fn(self, other, args);
}

// Writes a script's result.
inline SValue* ret(SValue* result, const Val& value) {
  if (result) {
    Value_Free(result);
    Value_Copy(result, value.Raw());
  }
  return result;
}

// Frees the route list a pin keeps (a list id, or -1 for none).
inline void freeList(const Val& list, CInstance* self, CInstance* other) {
  if (list.Real() >= 0 && gm::Truth(ds_exists(self, other, {list, ds_type_list}))) ds_list_destroy(self, other, {list});
}

}  // namespace circuit

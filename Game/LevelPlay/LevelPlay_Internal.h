// What the level play's files share: object indices, the built-ins and variables they call (resolved
// once), and small helpers over the native layer.
#pragma once
#include <string>

#include "Game/Circuit/Circuit.h"
#include "Game/LevelPlay/LevelPlay.h"
#include "Game/Native/Native.h"
#include "Game/LevelData/LevelData.h"

// Gives the level play sources one common vocabulary: object and room numbers, handles to runtime
// functions and variables, and thin wrappers that turn frequent script idioms into single calls.
// The handles are inline constants built from a name, so the sources that include them share one
// object per name. The wrappers act on the self they are given, so a call inside a with body works
// on the instance of that body.
SValue* ksc_Script_RStart(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script__toback(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace lp {

using gm::Val;

// GameMaker's noone; a circuit plan uses the same -4 for a pin without a link.
inline constexpr double kNoone = -4;

namespace o {
// These are indices into the game's object list and have to agree with the game data, since
// instances are created and looked up by them.
inline constexpr int32_t Go = 29;
inline constexpr int32_t gsCopPaste = 33;
inline constexpr int32_t gsStop = 34;
inline constexpr int32_t GoAll = 35;
inline constexpr int32_t oMock = 36;
inline constexpr int32_t toback = 40;
inline constexpr int32_t bgr_end = 28;
inline constexpr int32_t spdbon = 60;
inline constexpr int32_t boatreal = 68;
inline constexpr int32_t ground = 64;
inline constexpr int32_t chap = 66;
inline constexpr int32_t rmanwtr = 82;
inline constexpr int32_t exok = 83;
}  // namespace o

// Rooms the level controller knows by number.
namespace room {
inline constexpr int32_t r_title = 0;
inline constexpr int32_t r_vaultlets = 1;
inline constexpr int32_t r_ulevels = 2;
inline constexpr int32_t r_completion = 69;
// ep_ed and ep_usr are the two rooms whose level the controller loads at Create.
inline constexpr int32_t ep_ed = 70;
inline constexpr int32_t ep_usr = 71;
inline constexpr int32_t r_editor = 72;
}  // namespace room

inline const gm::BuiltIn instance_create{"instance_create"};
inline const gm::BuiltIn instance_destroy{"instance_destroy"};
inline const gm::BuiltIn instance_exists{"instance_exists"};
inline const gm::BuiltIn instance_number{"instance_number"};
inline const gm::BuiltIn object_get_name{"object_get_name"};
inline const gm::BuiltIn event_user{"event_user"};
inline const gm::BuiltIn string{"string"};
inline const gm::BuiltIn file_exists{"file_exists"};
inline const gm::BuiltIn file_delete{"file_delete"};
inline const gm::BuiltIn ini_open{"ini_open"};
inline const gm::BuiltIn ini_open_from_string{"ini_open_from_string"};
inline const gm::BuiltIn ini_read_real{"ini_read_real"};
inline const gm::BuiltIn ini_write_string{"ini_write_string"};
inline const gm::BuiltIn ini_close{"ini_close"};
inline const gm::BuiltIn room_restart{"room_restart"};
inline const gm::BuiltIn io_clear{"io_clear"};

inline const gm::Var vx{"x"};
inline const gm::Var vy{"y"};
inline const gm::Var vxstart{"xstart"};
inline const gm::Var vystart{"ystart"};
inline const gm::Var vid{"id"};
inline const gm::Var vobject_index{"object_index"};
inline const gm::Var valarm{"alarm"};
inline const gm::Var vimage_alpha{"image_alpha"};
inline const gm::Var vimage_index{"image_index"};
inline const gm::Var vimage_speed{"image_speed"};
inline const gm::Var vvisible{"visible"};
inline const gm::Var vcurrent_time{"current_time"};
inline const gm::Var vroom{"room"};
inline const gm::Var vroom_speed{"room_speed"};

// A null instance becomes noone, so the result is a number in either case.
inline Val idOf(const CInstance* instance) { return Val(instance ? static_cast<double>(gm::IdOf(instance)) : kNoone); }

inline bool exists(CInstance* self, CInstance* other, const Val& target) {
  return gm::Truth(instance_exists(self, other, {target}));
}

// `with (target) event_user(k)`.
inline void userEvent(const Val& target, int k, CInstance* self, CInstance* other) {
  // The body captures self and other by reference because With makes self the target instance
  // while the body runs; captured by value, the event would run on the caller instead. k counts
  // from 0, which is the event named Other_10.
  gm::With(target, self, other, [&] { event_user(self, other, {k}); });
}

// Setting an alarm that is already running starts its count afresh with the new number of steps.
inline void setAlarm(CInstance* self, int32_t k, double steps) { gm::Set(self, valarm, Val(steps), k); }

inline SValue* ret(SValue* result, const Val& value) {
  // A null result is allowed: the value is dropped and null is returned. Otherwise what result
  // held is released before the copy overwrites it.
  if (result) {
    Value_Free(result);
    Value_Copy(result, value.Raw());
  }
  return result;
}

// The circuit file of the running level: "test" + string(ntest) + ".s".
std::string circuitFileName(CInstance* self, CInstance* other);

}  // namespace lp

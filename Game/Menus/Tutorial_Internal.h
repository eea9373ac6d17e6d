// What the tutorial's two files share: its objects and the scripts that make and dismiss its arrows.
#pragma once
#include "Game/Menus/Menus_Internal.h"

namespace menus::tutobj {
inline constexpr int32_t tutcnt = 57;
inline constexpr int32_t artut = 78;
inline constexpr int32_t tutclick = 79;
}  // namespace menus::tutobj

// Makes an arrow at (x, y) turned to the angle (its tip touches the point).
SValue* ksc_Script_crtTutArrow(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
// Tells every arrow that exists now to fade out and go.
SValue* ksc_Script_removeTutA(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

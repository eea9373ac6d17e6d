// What the level screen's view layout shares between its files: the three views, where each looks in the
// room, and the scripts that place the level world and zoom the views.
#pragma once
#include "Game/Native/Native.h"

class CInstance;

// View 0 shows the frame (the buttons and the tool bar), view 1 the level world, view 2 the board.
inline constexpr int32_t kFrameView = 0;
inline constexpr int32_t kLevelView = 1;
inline constexpr int32_t kBoardView = 2;
// The corners of the three views' rectangles in the level room.
inline constexpr double kFrameViewX = 3008, kFrameViewY = 2000;
inline constexpr double kLevelViewX = 3508, kLevelViewY = 1500;
inline constexpr double kBoardViewX = 8, kBoardViewY = 8;
// The frame's design width: view 0 is widened about its centre in a wider window.
inline constexpr double kFrameWidth = 800, kFrameHeight = 432;

SValue* ksc_Script_gain_fast(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Enlarge(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_SetLv(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_FinalView(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Shrink(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

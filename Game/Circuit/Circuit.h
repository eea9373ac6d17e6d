// The circuit: pins and the signals they carry, the logic gates and the splitter, the sensors with the run
// control, the robot's control boxes, gate removal, and the circuit's numbering and level type code.
// Everything here is the game's own native code, bound to the compiled-code table by name; the
// declarations below are what other parts of the game call directly.
#pragma once
#include <cstdint>

#include "Game/Native/Native.h"

class CInstance;

// Object indices the circuit code uses as constants.
namespace obj {
inline constexpr int32_t inp = 0;
inline constexpr int32_t adrw = 1;
inline constexpr int32_t nord = 5;
inline constexpr int32_t cnt = 6;
inline constexpr int32_t controllers = 7;
inline constexpr int32_t cleft = 8;
inline constexpr int32_t cjet = 9;
inline constexpr int32_t cright = 10;
inline constexpr int32_t cndown = 11;
inline constexpr int32_t cnup = 12;
inline constexpr int32_t bdrw = 13;
inline constexpr int32_t timer = 14;
inline constexpr int32_t color_timer = 15;
inline constexpr int32_t timer_time1 = 16;
inline constexpr int32_t timer_btn = 17;
inline constexpr int32_t timer_bonus = 18;
inline constexpr int32_t timer_fuel = 19;
inline constexpr int32_t timer_wall = 20;
inline constexpr int32_t GATE_P = 21;
inline constexpr int32_t xorgate = 22;
inline constexpr int32_t andgate = 23;
inline constexpr int32_t notgate = 24;
inline constexpr int32_t orgate = 25;
inline constexpr int32_t dubler = 26;
inline constexpr int32_t bgr = 27;
inline constexpr int32_t bgr_end = 28;
inline constexpr int32_t Go = 29;
inline constexpr int32_t fail = 31;
inline constexpr int32_t TGo = 32;
inline constexpr int32_t gsStop = 34;
inline constexpr int32_t oMock = 36;
inline constexpr int32_t Men = 37;
inline constexpr int32_t MenItm = 38;
inline constexpr int32_t finder = 39;
inline constexpr int32_t toback = 40;
inline constexpr int32_t mainbgr = 41;
inline constexpr int32_t copcop = 50;
inline constexpr int32_t exel = 58;
inline constexpr int32_t man = 65;
inline constexpr int32_t chap = 66;
inline constexpr int32_t pcolor = 76;
inline constexpr int32_t lvl_obj = 77;
inline constexpr int32_t deleter = 81;
inline constexpr int32_t pcut = 86;
inline constexpr int32_t gcut = 87;
inline constexpr int32_t nizcont = 98;
}  // namespace obj

// Placement scripts shared with sensors and control boxes.
SValue* ksc_Script_Snap(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script__sg(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Set2(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Set1(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_SetO2(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_OWNERS(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// Removal effects: the cut along the wire kept on a pin, and the cut over a removed gate.
SValue* ksc_Script_removepe(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_gremove(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// The alternative bottom panel of boxes (nothing in the game calls it).
SValue* ksc_Script_CrtNiz(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// Circuit numbering and the level type code.
SValue* ksc_Script_ReloadID(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_getIDP(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_ININame(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_getTpc(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// The board: its set-up at a level's start, and the gate tool bar's buttons and information boxes.
SValue* ksc_Script_CrtAll(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_DrawClear(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_DrawGate(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_nameGate(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_stringGate(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_InfoBig(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Info(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_DMoln(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_UMoln(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_DUMoln(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// Scripts of the level play that the circuit calls (defined with the level play).
SValue* ksc_Script_Reset(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_mousex(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_mousey(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_MouseView(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Vlevel(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

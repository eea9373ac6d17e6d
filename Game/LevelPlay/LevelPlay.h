// Level play: the level controller and the player's circuit kept between plays. A circuit is stored in
// the save area as the ini document "test" + level number + ".s" and travels between levels as circuit
// text (that document's lines joined with CR and base64-encoded, with the level type code in MAIN tpc).
//
// Both forms are outside input (an edited file, a pasted text): CircuitPlan_Read checks what a load may
// build from them before the level controller builds anything. Only the five gate objects can be named,
// gate and pin numbers are bounded, positions and links that are not finite numbers are dropped, and a
// gate's position is held to the board.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CInstance;

// The highest gate number and pin number a circuit document may name; larger maxima are cut to these.
inline constexpr int32_t kCircuitMaxGates = 1000;
inline constexpr int32_t kCircuitMaxPins = 4000;

// The circuit board in room coordinates (608 x 288 pixels from (8, 8)): a loaded gate's given position
// is held to it.
inline constexpr double kCircuitBoardLeft = 8, kCircuitBoardTop = 8;
inline constexpr double kCircuitBoardRight = 616, kCircuitBoardBottom = 296;

// One saved gate: its object (one of the five gate objects) and place, and the pin numbers its pins
// were linked to (-4 for none).
struct CircuitGate {
  int32_t number = 0;  // the GATE section's number
  int32_t object = -1;
  double x = -4, y = -4;
  double p1o = -4, p1w = -4, p2o = -4, p2w = -4, outo = -4, outw = -4;
};

// What a circuit document asks a load to build.
struct CircuitPlan {
  // The pins linked to the control boxes cleft, cright, cjet, cnup, cndown (-4 for none).
  double wleft = -4, wright = -4, wjet = -4, wup = -4, wdown = -4;
  int32_t maxgid = 0;
  // The sections GATE0 to GATE<maxgid> that name a gate object, in number order.
  std::vector<CircuitGate> gates;
  // Sections that named something other than a gate object (refused; each still takes a gate number).
  int32_t refused = 0;
  int32_t maxnum = 0;
  // The pin numbers 0 to maxnum whose ON key holds a high signal.
  std::vector<int32_t> high;
  // MAIN tpc, -1 when absent or not a number.
  double tpc = -1;
};

// Reads a circuit document (ini text) into plan. Never fails: a text that holds nothing of a circuit
// gives an empty plan.
void CircuitPlan_Read(const char* iniText, CircuitPlan* plan);
// The gate object named objname, or -1 for any other name.
int32_t CircuitPlan_GateObject(const char* objname);

// Circuit text: the ini document of a circuit file (its text as written) as one base64 line, every
// line followed by CR; and back to the document's text (decoding stops at the first '=' or character
// outside the alphabet, the result ends at its first zero byte).
std::string CircuitText_Encode(const std::string& fileText);
std::string CircuitText_Decode(const std::string& text);

// A downloaded level plays as level number 1000 + its id on the level-sharing server. Only ids that are
// whole numbers from 0 up to below kUserLevelIdLimit are accepted, so that a user level's results and
// files never take the number of a built-in level: false for any other id, else *ntest is set.
inline constexpr double kUserLevelIdLimit = 1e9;
bool LevelPlay_UserLevelNumber(double id, double* ntest);

// The level controller's circuit events, performed through event_user (user event 0 saves, 1 loads)
// and its alarms; declared here for the game's other parts and the tests.
void ksc_Object_cnt_Other_10(CInstance* self, CInstance* other);
void ksc_Object_cnt_Other_11(CInstance* self, CInstance* other);
void ksc_Object_cnt_Alarm_11(CInstance* self, CInstance* other);
void ksc_Object_cnt_Other_21(CInstance* self, CInstance* other);
void ksc_Object_cnt_Other_22(CInstance* self, CInstance* other);
void ksc_Object_cnt_Alarm_0(CInstance* self, CInstance* other);

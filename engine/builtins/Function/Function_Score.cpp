// The high-score built-ins of the "Interaction.." family. The table window is not shown on this platform;
// its styling built-ins only keep their values.
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/input/IO_Main.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Score.h"

namespace {

// The table window's styling, kept and unused.
struct ScoreStyle {
  std::string caption;
  std::string closeHint = "press <Escape> to close";
  int32_t background = -1;
  bool border = false;
  // F_HighscoreSetColors fills all three slots, while F_HighscoreShowExt writes only the first
  // two, so slot 2 then keeps its earlier value.
  uint32_t colours[3] = {};
  // Tells a null font name from an empty one, since both leave fontName empty.
  bool hasFont = true;
  std::string fontName = "Times New Roman";
  int32_t fontSize = 0;
};

// One instance serves the whole run: a value set by one built-in stays until another call
// overwrites it.
ScoreStyle gStyle;

int32_t argInt(const SValue* args, int i) { return Convert_RoundToInt32(Value_RealOrZero(&args[i])); }
// The cast wraps modulo 2^32, so an argument of -1 becomes 0xFFFFFFFF.
uint32_t argColour(const SValue* args, int i) { return static_cast<uint32_t>(argInt(args, i)); }

BUILTIN(F_HighscoreClear) { Score_Clear(); }

BUILTIN(F_HighscoreAdd) { Score_Add(Value_TextOrNull(&args[0]), argInt(args, 1)); }

// The score is read from the run's globals at the moment of the call and entered under the fixed
// name DEFAULT.
BUILTIN(F_HighscoreAddCurrent) {
  Score_Add("DEFAULT", Globals_Run().score);
  IO_Clear();
}

BUILTIN(F_HighscoreValue) { Value_SetReal(&result, Score_GetValue(argInt(args, 0))); }

BUILTIN(F_HighscoreName) {
  const char* name = Score_GetName(argInt(args, 0));
  // A null name becomes an empty string, so the result is a string for every index.
  Value_SetString(&result, name ? name : "");
}

BUILTIN(F_HighscoreShow) {
  Score_Show(argInt(args, 0));
  IO_Clear();
}

// Arguments 1 to 6 go into gStyle before argument 0 is used for the show, and they stay there
// after the call.
BUILTIN(F_HighscoreShowExt) {
  gStyle.background = argInt(args, 1);
  // A flag counts as true from 0.5 upwards: 0.5 turns the border on, 0.49 does not.
  gStyle.border = Value_RealOrZero(&args[2]) >= 0.5;
  gStyle.colours[0] = argColour(args, 3);
  gStyle.colours[1] = argColour(args, 4);
  const char* font = Value_TextOrNull(&args[5]);
  gStyle.hasFont = font != nullptr;
  gStyle.fontName = font ? font : "";
  gStyle.fontSize = argInt(args, 6);
  Score_Show(argInt(args, 0));
  IO_Clear();
}

BUILTIN(F_HighscoreSetBackground) { gStyle.background = argInt(args, 0); }

BUILTIN(F_HighscoreSetBorder) { gStyle.border = Value_RealOrZero(&args[0]) >= 0.5; }

BUILTIN(F_HighscoreSetColors) {
  for (int i = 0; i < 3; ++i) gStyle.colours[i] = argColour(args, i);
}

BUILTIN(F_HighscoreSetFont) {
  const char* font = Value_TextOrNull(&args[0]);
  gStyle.hasFont = font != nullptr;
  gStyle.fontName = font ? font : "";
  gStyle.fontSize = argInt(args, 1);
  LogConsole->Output("Function F_HighscoreSetFont has no implementation.\n\n");
}

BUILTIN(F_HighscoreSetStrings) {
  const char* caption = Value_TextOrNull(&args[0]);
  gStyle.caption = caption ? caption : "";
  // A null text is handed on as null here, unlike the caption and the hint, which become empty
  // strings.
  Score_SetClearedText(Value_TextOrNull(&args[1]));
  const char* hint = Value_TextOrNull(&args[2]);
  gStyle.closeHint = hint ? hint : "";
}

BUILTIN(F_DrawHighscore) {
  Score_DrawTable(static_cast<float>(Value_RealOrZero(&args[0])), static_cast<float>(Value_RealOrZero(&args[1])),
                  static_cast<float>(Value_RealOrZero(&args[2])), static_cast<float>(Value_RealOrZero(&args[3])));
}

// Each row gives the name, the function and the argument count. The count has to cover the highest
// index the function reads: F_HighscoreShowExt reads up to args[6], hence 7.
constexpr SBuiltInEntry kScoreTable[] = {
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
};

}  // namespace

void InitHighScoreFunctions() { Code_Function_RegisterTable(kScoreTable); }

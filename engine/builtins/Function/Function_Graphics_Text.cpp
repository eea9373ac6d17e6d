// The text built-ins that set the font and alignment, measure strings and draw text.
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/assets/Text/Graphics_Text.h"

namespace {

// Connects the script's text functions to the text renderer. A draw handler turns its third
// argument into characters held in a DrawnText on the stack, converts the numeric arguments with
// the small readers here, makes one renderer call and returns 0. Font and alignment are set
// through separate calls and kept by the renderer, not here. The measuring handlers return the
// renderer's width or height instead. The table at the end ties script names to handlers, and
// InitTextFunctions has to register it before scripts can reach them by name.
int32_t argInt(const SValue* args, int i) { return Convert_RoundToInt32(Value_RealOrZero(&args[i])); }

// What string_width and string_height measure: a string's text; any other value measures as no text.
const char* measured(const SValue* args) { return Value_TextOrNull(&args[0]); }

// Narrows to float, which holds whole numbers exactly up to 16777216; larger coordinates may shift
// slightly.
float argFloat(const SValue* args, int i) { return static_cast<float>(Value_RealOrZero(&args[i])); }
// Goes through a signed integer and then reinterprets the bits, so -1 becomes 0xFFFFFFFF and 255
// stays 0xFF.
uint32_t argColour(const SValue* args, int i) { return static_cast<uint32_t>(argInt(args, i)); }

// The text a draw built-in shows: a string as it is, any other value in its text form.
struct DrawnText {
  // The buffer's size goes along as the limit for the formatted text. The characters live inside
  // the object, so it must stay in scope until the renderer call that reads t.buffer has returned.
  explicit DrawnText(const SValue* value) { GR_Text_FormatValue(value, buffer, sizeof buffer); }
  char buffer[1024];
};

BUILTIN(F_DrawText) {
  DrawnText t(&args[2]);
  // The two -1 values take the places that draw_text_ext fills from arguments 3 and 4; the other
  // forms without "ext" pass the same pair.
  GR_Text_Draw(argFloat(args, 0), argFloat(args, 1), t.buffer, -1, -1);
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawTextExt) {
  DrawnText t(&args[2]);
  GR_Text_Draw(argFloat(args, 0), argFloat(args, 1), t.buffer, argInt(args, 3), argInt(args, 4));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawTextTransformed) {
  DrawnText t(&args[2]);
  // Without the two ext arguments the transform values start at index 3; in the ext form they
  // start at 5.
  GR_Text_DrawTransformed(argFloat(args, 0), argFloat(args, 1), t.buffer, -1, -1, argFloat(args, 3),
                          argFloat(args, 4), argFloat(args, 5));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawTextExtTransformed) {
  DrawnText t(&args[2]);
  GR_Text_DrawTransformed(argFloat(args, 0), argFloat(args, 1), t.buffer, argInt(args, 3), argInt(args, 4),
                          argFloat(args, 5), argFloat(args, 6), argFloat(args, 7));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawTextColour) {
  DrawnText t(&args[2]);
  // The four colours come from arguments 3 to 6 and the last float from 7. The ext form shifts
  // them by two, to 5 to 8 and 9.
  GR_Text_DrawColour(argFloat(args, 0), argFloat(args, 1), t.buffer, -1, -1, argColour(args, 3), argColour(args, 4),
                     argColour(args, 5), argColour(args, 6), argFloat(args, 7));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawTextExtColour) {
  DrawnText t(&args[2]);
  GR_Text_DrawColour(argFloat(args, 0), argFloat(args, 1), t.buffer, argInt(args, 3), argInt(args, 4),
                     argColour(args, 5), argColour(args, 6), argColour(args, 7), argColour(args, 8),
                     argFloat(args, 9));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawTextTransformedColour) {
  DrawnText t(&args[2]);
  GR_Text_DrawTransformedColour(argFloat(args, 0), argFloat(args, 1), t.buffer, -1, -1, argFloat(args, 3),
                                argFloat(args, 4), argFloat(args, 5), argColour(args, 6), argColour(args, 7),
                                argColour(args, 8), argColour(args, 9), argFloat(args, 10));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawTextExtTransformedColour) {
  DrawnText t(&args[2]);
  // The longest argument list here: layout in 3 and 4, transform in 5 to 7, colours in 8 to 11 and
  // the final float in 12.
  GR_Text_DrawTransformedColour(argFloat(args, 0), argFloat(args, 1), t.buffer, argInt(args, 3), argInt(args, 4),
                                argFloat(args, 5), argFloat(args, 6), argFloat(args, 7), argColour(args, 8),
                                argColour(args, 9), argColour(args, 10), argColour(args, 11), argFloat(args, 12));
  Value_SetReal(&result, 0);
}

BUILTIN(F_DrawSetFont) {
  // Unlike argInt, this narrows to float before rounding, so an id of 16777217 would become
  // 16777216. Smaller whole ids come through unchanged.
  GR_Text_SetFont(Convert_RoundToInt32(static_cast<float>(Value_RealOrZero(&args[0]))));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawSetHAlign) {
  GR_Text_SetHAlign(argInt(args, 0));
  Value_SetReal(&result, 0);
}
BUILTIN(F_DrawSetVAlign) {
  GR_Text_SetVAlign(argInt(args, 0));
  Value_SetReal(&result, 0);
}
// The argument goes through measured, not DrawnText, so a number is not measured as the digits
// that draw_text would show. Pass a string to get matching sizes.
BUILTIN(F_StringWidth) { Value_SetReal(&result, GR_Text_Width(measured(args), -1, -1)); }
BUILTIN(F_StringHeight) { Value_SetReal(&result, GR_Text_Height(measured(args), -1, -1)); }
BUILTIN(F_StringWidthExt) {
  Value_SetReal(&result, GR_Text_Width(measured(args), argInt(args, 1), argInt(args, 2)));
}
BUILTIN(F_StringHeightExt) {
  Value_SetReal(&result, GR_Text_Height(measured(args), argInt(args, 1), argInt(args, 2)));
}

// The number in an entry is the argument count, one more than the highest index its handler reads:
// draw_text_ext_transformed_color reads up to args[12] and has 13. The handlers do not look at
// argc, so change both together. The color and colour spellings share one handler.
constexpr SBuiltInEntry kTextTable[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
};

}  // namespace

void InitTextFunctions() { Code_Function_RegisterTable(kTextTable); }

// The Direct forms take a ready integer, so they skip the rounding and write no script result.
void F_DrawSetFont_Direct(int32_t font) { GR_Text_SetFont(font); }
void F_DrawSetHalign_Direct(int32_t align) { GR_Text_SetHAlign(align); }
void F_DrawSetValign_Direct(int32_t align) { GR_Text_SetVAlign(align); }

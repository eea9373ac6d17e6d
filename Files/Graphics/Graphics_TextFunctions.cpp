// The text built-ins that set the font and alignment and measure strings.
#include "Files/Base/Convert.h"
#include "Files/Base/Value.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Text.h"

// The bodies below use only result and args, hence the maybe_unused marks on a signature they
// cannot shorten. They index args without consulting argc, so they rely on receiving as many
// values as their table entry states.
#define TEXT_BUILTIN(name)                                                                                        \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

namespace {

int32_t argInt(const SValue* args, int i) { return Convert_RoundToInt32(Value_RealOrZero(&args[i])); }

// What string_width and string_height measure: a string's text; any other value measures as no text.
const char* measured(const SValue* args) { return Value_TextOrNull(&args[0]); }

TEXT_BUILTIN(F_DrawSetFont) {
  // The value is narrowed to float before it is rounded, a cast that argInt does not have. Whole
  // numbers stay exact up to 16777216; 16777217 would become 16777216.
  GR_Text_SetFont(Convert_RoundToInt32(static_cast<float>(Value_RealOrZero(&args[0]))));
  Value_SetReal(&result, 0);
}
TEXT_BUILTIN(F_DrawSetHAlign) {
  GR_Text_SetHAlign(argInt(args, 0));
  Value_SetReal(&result, 0);
}
TEXT_BUILTIN(F_DrawSetVAlign) {
  GR_Text_SetVAlign(argInt(args, 0));
  Value_SetReal(&result, 0);
}
// The two -1 take the places of the arguments that string_width_ext reads from the script, so
// string_width(s) measures the same as string_width_ext(s, -1, -1).
TEXT_BUILTIN(F_StringWidth) { Value_SetReal(&result, GR_Text_Width(measured(args), -1, -1)); }
TEXT_BUILTIN(F_StringHeight) { Value_SetReal(&result, GR_Text_Height(measured(args), -1, -1)); }
TEXT_BUILTIN(F_StringWidthExt) {
  Value_SetReal(&result, GR_Text_Width(measured(args), argInt(args, 1), argInt(args, 2)));
}
TEXT_BUILTIN(F_StringHeightExt) {
  Value_SetReal(&result, GR_Text_Height(measured(args), argInt(args, 1), argInt(args, 2)));
}

// The last column is the argument count and must cover the highest index a body reads: the _ext
// functions read args[0] to args[2], hence 3.
constexpr SBuiltInEntry kTextTable[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
};

}  // namespace

void InitTextFunctions() { Code_Function_RegisterTable(kTextTable); }

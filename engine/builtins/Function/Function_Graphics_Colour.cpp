// Colour and draw-state built-ins.
#include <cmath>

#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/builtins/Function/Function_Graphics_Internal.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Drawing/Graphics_ReadBack.h"
#include "engine/render/Graphics_API/Graphics_Variables.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace gfxargs;

namespace {

// The colour argument rounded, as a signed number for the channel readers.
int32_t signedColour(const SValue* args) { return static_cast<int32_t>(Colour(args, 0)); }

// The conversion yields all three components at once and which picks one: 0 for hue, 1 for
// saturation, 2 for value. It indexes a three-byte array, so it must stay within 0..2.
void setHSVByte(SValue& result, const SValue* args, int which) {
  uint8_t hsv[3] = {0, 0, 0};
  GR_Colour_ToHSV(Colour(args, 0), &hsv[0], &hsv[1], &hsv[2]);
  Value_SetReal(&result, hsv[which]);
}

}  // namespace

// The cast keeps the bit pattern, so a negative number from compiled code becomes a colour with
// its high bits set: -1 becomes 0xFFFFFFFF.
void F_DrawSetColour_Direct(int32_t colour) { GR_Draw_SetColour(static_cast<uint32_t>(colour)); }
void F_DrawSetAlpha_Direct(float alpha) { GR_Draw_SetAlpha(alpha); }

BUILTIN(F_DrawSetColour) { GR_Draw_SetColour(Colour(args, 0)); }
BUILTIN(F_DrawSetAlpha) { GR_Draw_SetAlpha(Single(args, 0)); }
// The mask drops the top byte, so a stored 0xFF0000FF is returned as 255.
BUILTIN(F_DrawGetColour) { Value_SetReal(&result, GR_Draw_GetColour() & 0xFFFFFFu); }
BUILTIN(F_DrawGetAlpha) { Value_SetReal(&result, GR_Draw_GetAlpha()); }

BUILTIN(F_MakeColourRGB) {
  // Red is the lowest byte. Each part loses its fraction before it is weighted, so that a fraction
  // of green or blue cannot spill into a lower channel: 255.9, 128, 0 gives 255 + 32768 + 0 =
  // 33023.
  Value_SetReal(&result,
                std::trunc(Real(args, 0)) + std::trunc(Real(args, 1)) * 256.0 + std::trunc(Real(args, 2)) * 65536.0);
}

BUILTIN(F_MakeColourHSV) {
  // Keeps the low eight bits instead of clamping, so 256 becomes 0 and -1 becomes 255.
  auto byte = [&](int32_t i) { return static_cast<uint8_t>(Int(args, i) & 0xFF); };
  Value_SetReal(&result, GR_Colour_FromHSV(byte(0), byte(1), byte(2)));
}

// The channel readers undo make_colour_rgb by division and remainder: 33023 gives 255 here, 33023
// / 256 % 256 = 128 for green and 0 for blue. The arithmetic is signed, so a negative colour can
// give a negative remainder.
BUILTIN(F_ColourGetRed) { Value_SetReal(&result, signedColour(args) % 256); }
BUILTIN(F_ColourGetGreen) { Value_SetReal(&result, signedColour(args) / 256 % 256); }
BUILTIN(F_ColourGetBlue) { Value_SetReal(&result, signedColour(args) / 65536 % 256); }
BUILTIN(F_ColourGetHue) { setHSVByte(result, args, 0); }
BUILTIN(F_ColourGetSaturation) { setHSVByte(result, args, 1); }
BUILTIN(F_ColourGetValue) { setHSVByte(result, args, 2); }

BUILTIN(F_MergeColour) {
  // The amount is read in single precision and then widened, so it carries float accuracy into the
  // merge.
  Value_SetReal(&result, GR_Colour_Merge(Colour(args, 0), Colour(args, 1), static_cast<double>(Single(args, 2))));
}

BUILTIN(F_DrawSetCirclePrecision) { GR_Draw_SetCirclePrecision(Int(args, 0)); }

BUILTIN(F_ScreenSave) {
  const char* name = Value_TextOrNull(&args[0]);
  if (!name || !*name) {
    Error_ShowRuntime("Trying to save screen to empty image file name.", false);
    return;
  }
  Command_ScreenSave(name);
}

BUILTIN(F_ScreenSavePart) {
  const char* name = Value_TextOrNull(&args[0]);
  if (!name || !*name) {
    Error_ShowRuntime("Trying to save screen to empty image file name.", false);
    return;
  }
  int32_t x = Int(args, 1), y = Int(args, 2), w = Int(args, 3), h = Int(args, 4);
  // A negative origin is cut off and the size shrinks by the same amount: x = -10 with w = 100
  // becomes x = 0, w = 90. The size has to be adjusted first, while x still holds the overhang.
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  // An area that lies wholly left of or above the screen, or has no size, ends here without a
  // message or a file.
  if (w < 1 || h < 1) return;
  int32_t width = 0, height = 0;
  uint32_t* pixels = GR_D3D_ReadScreenPixels(w, h, x, y, &width, &height);  // cut to the screen
  if (!pixels) return;
  // Works in place on the buffer, so it must come before the write. From here on the returned
  // width and height describe the pixels, not w and h.
  GR_SwapRedBlue(pixels, width, height);
  write_png_file(name, pixels, width, height);
  // The buffer from the read-back belongs to this function, which must release it once the file is
  // written.
  MEM_FREE(pixels);
}

// The pixel under a room point of the view being drawn: the colour with its alpha in the top byte, as an
// unsigned number; draw_getpixel without the alpha.
namespace {
uint32_t pixelAt(const SValue* args) {
  int32_t x = 0, y = 0;
  // The mapping depends on the current view, so the same room point can land on different window
  // pixels in different views.
  GR_View_RoomToWindow(GR_View_GetCurrent(), Single(args, 0), Single(args, 1), &x, &y);
  return GR_D3D_GetScreenPixel(x, y);
}
}  // namespace

// A double holds every 32-bit unsigned value exactly, so an opaque colour comes back as a positive
// number and not a negative one.
BUILTIN(F_DrawGetPixelExt) { Value_SetReal(&result, static_cast<double>(pixelAt(args))); }
BUILTIN(F_DrawGetPixel) { Value_SetReal(&result, static_cast<double>(pixelAt(args) & 0xFFFFFFu)); }

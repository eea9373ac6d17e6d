// The window, display and draw-state built-ins of the graphics family.
#include "engine/code/Code_Function.h"
#include "engine/core/Base/Convert.h"
#include "engine/builtins/Function/Function_Graphics_Internal.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/input/IO_Main.h"

using namespace gfxargs;

namespace {
// Exposes the display, the window and part of the draw state to scripts. Handlers mostly convert
// their arguments, make one call into the graphics layer and store its answer as a real, with
// booleans returned as 1 or 0. Changes of display mode are followed by a device reset, while
// F_DisplayReset just records settings and marks a reset as pending. The cursor's screen position
// comes from the input state rather than from the window layer. No state is held here.
void setReal(SValue& result, double x) { Value_SetReal(&result, x); }
// Argument i truncated toward zero; NaN and values past the 32-bit range give INT32_MIN, as every real
// to integer conversion of the engine does.
int32_t truncated(const SValue* args, int32_t i) { return Convert_RealToInt32(Real(args, i)); }
}  // namespace

BUILTIN(F_DisplayGetWidth) { setReal(result, GR_Display_GetWidth()); }
BUILTIN(F_DisplayGetHeight) { setReal(result, GR_Display_GetHeight()); }
BUILTIN(F_DisplayGetColourDepth) { setReal(result, GR_Display_GetColourDepth()); }
BUILTIN(F_DisplayGetFrequency) { setReal(result, GR_Display_GetFrequency()); }
// Reports a fixed 0 without asking the display.
BUILTIN(F_DisplayGetOrientation) { setReal(result, 0); }

BUILTIN(F_DisplaySetSize) {
  setReal(result, GR_Display_SetSize(Int(args, 0), Int(args, 1)) ? 1 : 0);
  // The reset comes after the mode change and runs even when the change returned false; the
  // script's result is already stored. The other display setters follow the same order.
  GR_D3D_ResetDisplay();
}

BUILTIN(F_DisplaySetColourDepth) {
  setReal(result, GR_Display_SetColourDepth(Int(args, 0)) ? 1 : 0);
  GR_D3D_ResetDisplay();
}

BUILTIN(F_DisplaySetFrequency) {
  setReal(result, GR_Display_SetFrequency(Int(args, 0)) ? 1 : 0);
  GR_D3D_ResetDisplay();
}

BUILTIN(F_DisplaySetAll) {
  setReal(result, GR_Display_SetAll(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)) ? 1 : 0);
  GR_D3D_ResetDisplay();
}

BUILTIN(F_DisplayTestAll) {
  // Takes the same four arguments as F_DisplaySetAll but does no device reset, since it is a
  // query.
  setReal(result, GR_Display_TestAll(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)) ? 1 : 0);
}

BUILTIN(F_DisplayReset) {
  // Keeps the low byte of the truncated number: 4.9 gives 4, 260 gives 4 and -1 gives 255. NaN
  // becomes INT32_MIN, whose low byte is 0.
  GR_Display_SetAntialias(truncated(args, 0) & 0xFF);
  // Truncation comes before the test, so 0.9 counts as 0 and turns vsync off, while 1 turns it on.
  GR_Display_SetVSync(truncated(args, 1) > 0);
  // Set last, once both new settings are stored. The device is not reset within this call.
  GR_Window_SetResetPending(true);
}

// The cursor on the screen as the step's input state holds it, so that a played-back run reads the record's.
BUILTIN(F_DisplayMouseGetX) { setReal(result, IO_InputState().cursorX); }
BUILTIN(F_DisplayMouseGetY) { setReal(result, IO_InputState().cursorY); }
BUILTIN(F_DisplayMouseSet) { GR_Display_MouseSet(Int(args, 0), Int(args, 1)); }

BUILTIN(F_DrawEnableDrawEvent) {
  if (argc != 1) {
    Code_Function_ErrorArgCount();
    return;
  }
  // The kind has to be checked before value.real is read directly below. On either error the draw
  // event setting stays as it was.
  if (Value_Kind(&args[0]) != KIND_REAL) {
    Code_Function_ErrorArgType();
    return;
  }
  GR_Window_SetDrawEventEnabled(args[0].value.real >= 0.5);
}

// Accepts a call and does nothing, leaving the result untouched; the next two handlers answer with
// a fixed 1 or 0.
BUILTIN(F_WindowNothing) {}
BUILTIN(F_WindowOne) { setReal(result, 1); }
BUILTIN(F_WindowZero) { setReal(result, 0); }
// Here 0.5 itself counts as true, unlike the draw-state switches further down, which need more
// than 0.5.
BUILTIN(F_WindowSetFullScreen) { GR_Window_SetFullScreen(Real(args, 0) >= 0.5); }
BUILTIN(F_WindowGetFullScreen) { setReal(result, GR_Window_GetFullScreen() ? 1 : 0); }

// A caption argument that is not a string sets the empty caption.
BUILTIN(F_WindowSetCaption) {
  GR_Window_SetCaption(Value_Kind(&args[0]) == KIND_STRING ? args[0].value.text : "");
}

BUILTIN(F_WindowGetCaption) { Value_SetString(&result, GR_Window_GetCaption()); }
BUILTIN(F_WindowSetCursor) { GR_Window_SetCursor(Int(args, 0)); }
BUILTIN(F_WindowGetCursor) { setReal(result, GR_Window_GetCursor()); }
// The cast keeps the bits of the signed integer, so a negative argument becomes a large unsigned
// colour.
BUILTIN(F_WindowSetColour) { GR_Window_SetColour(static_cast<uint32_t>(Int(args, 0))); }
BUILTIN(F_WindowGetColour) { setReal(result, GR_Window_GetColour()); }
BUILTIN(F_WindowSetPosition) { GR_Window_SetPosition(Int(args, 0), Int(args, 1)); }
BUILTIN(F_WindowSetSize) { GR_Window_SetSize(Int(args, 0), Int(args, 1)); }
BUILTIN(F_WindowSetRectangle) { GR_Window_SetRectangle(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)); }
BUILTIN(F_WindowCenter) { GR_Window_Center(); }
BUILTIN(F_WindowGetX) { setReal(result, GR_Window_GetX()); }
BUILTIN(F_WindowGetY) { setReal(result, GR_Window_GetY()); }
BUILTIN(F_WindowGetWidth) { setReal(result, GR_Window_GetWidth()); }
BUILTIN(F_WindowGetHeight) { setReal(result, GR_Window_GetHeight()); }
BUILTIN(F_WindowMouseGetX) { setReal(result, GR_Window_MouseGetX()); }
BUILTIN(F_WindowMouseGetY) { setReal(result, GR_Window_MouseGetY()); }
BUILTIN(F_WindowMouseSet) { GR_Window_MouseSet(Int(args, 0), Int(args, 1)); }

BUILTIN(F_DrawSetBlendMode) { GR_Draw_SetBlendMode(Int(args, 0)); }
BUILTIN(F_DrawSetBlendModeExt) { GR_Draw_SetBlendModeExt(Int(args, 0), Int(args, 1)); }
BUILTIN(F_DrawSetColourWriteEnable) {
  // The four switches are converted separately, and exactly 0.5 counts as off; NaN is off too,
  // since it fails the comparison.
  GR_Draw_SetColourWriteEnable(Real(args, 0) > 0.5, Real(args, 1) > 0.5, Real(args, 2) > 0.5, Real(args, 3) > 0.5);
}
BUILTIN(F_DrawSetAlphaTest) { GR_Draw_SetAlphaTest(Real(args, 0) > 0.5); }
BUILTIN(F_DrawGetAlphaTest) { setReal(result, GR_Draw_GetAlphaTest() ? 1 : 0); }
BUILTIN(F_DrawSetAlphaTestRef) { GR_Draw_SetAlphaTestRef(Int(args, 0)); }
BUILTIN(F_DrawGetAlphaTestRef) { setReal(result, GR_Draw_GetAlphaTestRef()); }

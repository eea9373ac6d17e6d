// The 2-D drawing built-ins: points, lines, shapes, health bars, paths and free primitives.
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Graphics_Internal.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Drawing/Graphics_Draw.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/world/Path/Path.h"

using namespace gfxargs;

namespace {
// Short name for the single-precision reader, which keeps the long argument lists below readable.
float F(const SValue* args, int32_t i) { return Single(args, i); }
}  // namespace

// The alpha byte is forced to full, so clearing with 0x0000FF passes 0xFF0000FF, whatever top byte
// the argument had.
BUILTIN(F_DrawClear) { GR_Draw_Clear(Colour(args, 0) | 0xFF000000u); }
// Here the alpha travels as its own float, so the colour is passed without an opaque top byte.
BUILTIN(F_DrawClearAlpha) { GR_Draw_ClearAlpha(Colour(args, 0), F(args, 1)); }
BUILTIN(F_DrawPoint) { GR_Draw_Point(F(args, 0), F(args, 1)); }
BUILTIN(F_DrawPointColour) { GR_Draw_PointColour(F(args, 0), F(args, 1), Colour(args, 2)); }
BUILTIN(F_DrawLine) { GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
BUILTIN(F_DrawLineColour) {
  GR_Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), Colour(args, 5));
}
// The width follows the four coordinates, which moves the colours of the coloured form to indices
// 5 and 6.
BUILTIN(F_DrawLineWidth) { GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN(F_DrawLineWidthColour) {
  GR_Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Colour(args, 5), Colour(args, 6));
}
BUILTIN(F_DrawRectangle) { GR_Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Flag(args, 4)); }
BUILTIN(F_DrawRectangleColour) {
  // This call takes its four colours as signed numbers, unlike the other shapes. The cast changes
  // the type and keeps the bits.
  auto c = [&](int32_t i) { return static_cast<int32_t>(Colour(args, i)); };
  GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), c(4), c(5), c(6), c(7), Flag(args, 8));
}
BUILTIN(F_DrawRoundRect) {
  // The plain form fixes both corner sizes at 10. The _ext form reads them from indices 4 and 5,
  // which pushes its flag from index 4 to 6.
  GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, Flag(args, 4));
}
BUILTIN(F_DrawRoundRectExt) {
  GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Flag(args, 6));
}
BUILTIN(F_DrawRoundRectColour) {
  // Same fixed corner size of 10 as the uncoloured form, so the two colours come directly after
  // the coordinates.
  GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, Colour(args, 4),
                          Colour(args, 5), Flag(args, 6));
}
BUILTIN(F_DrawRoundRectColourExt) {
  // With the corner sizes at 4 and 5, the colours move to 6 and 7 and the flag to 8.
  GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6),
                          Colour(args, 7), Flag(args, 8));
}
BUILTIN(F_DrawTriangle) {
  GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Flag(args, 6));
}
BUILTIN(F_DrawTriangleColour) {
  // Six coordinates come first, so the three colours start at index 6 and the flag sits at 9.
  GR_Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6),
                         Colour(args, 7), Colour(args, 8), Flag(args, 9));
}
BUILTIN(F_DrawCircle) { GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), Flag(args, 3)); }
BUILTIN(F_DrawCircleColour) {
  GR_Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), Colour(args, 3), Colour(args, 4), Flag(args, 5));
}
BUILTIN(F_DrawEllipse) { GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Flag(args, 4)); }
BUILTIN(F_DrawEllipseColour) {
  GR_Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), Colour(args, 5),
                        Flag(args, 6));
}
BUILTIN(F_DrawArrow) { GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN(F_DrawButton) { GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Flag(args, 4)); }

BUILTIN(F_DrawHealthbar) {
  // Both end colours are kept in locals because each is used twice: once as itself and once to
  // make the middle colour.
  uint32_t minColour = Colour(args, 6), maxColour = Colour(args, 7);
  // The script gives a back colour and two end colours. The middle one is derived by merging the
  // ends at 0.5 and goes between them in the call.
  GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Colour(args, 5), minColour,
                    GR_Colour_Merge(minColour, maxColour, 0.5), maxColour, Int(args, 8), Flag(args, 9),
                    Flag(args, 10));
}

BUILTIN(F_DrawPath) {
  int32_t path = Int(args, 0);
  // The check has to come first, because the result of Path_Get is dereferenced without a test
  // below.
  if (!Path_Exists(path)) {
    Error_ShowRuntime("Trying to drawn non-existing path.", false);
    return;
  }
  // When set, the path is drawn with an offset of 0, 0 and the script's x and y at indices 1 and 2
  // are not read.
  bool absolute = Flag(args, 3);
  Path_Get(path)->Draw(absolute ? 0.0f : F(args, 1), absolute ? 0.0f : F(args, 2), absolute);
}

// Passes -1 where a texture number would go, for a primitive without a texture. The begin, vertex
// and end built-ins hand nothing to one another, so the open primitive lives as state in the
// drawing module and the script must call them in that order.
BUILTIN(F_DrawPrimitiveBegin) { GR_Draw_PrimitiveBegin(Int(args, 0), -1); }
// The texture argument is passed on as the script value itself, not converted to a number here.
BUILTIN(F_DrawPrimitiveBeginTexture) { GR_Draw_PrimitiveBeginValue(Int(args, 0), &args[1]); }
BUILTIN(F_DrawPrimitiveEnd) { GR_Draw_PrimitiveEnd(); }
BUILTIN(F_DrawVertex) { GR_Draw_Vertex(F(args, 0), F(args, 1)); }
// Without texture coordinates the colour is at index 2 and the alpha at 3.
BUILTIN(F_DrawVertexColour) { GR_Draw_VertexColour(F(args, 0), F(args, 1), Colour(args, 2), F(args, 3)); }
BUILTIN(F_DrawVertexTexture) { GR_Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
BUILTIN(F_DrawVertexTextureColour) {
  // Texture coordinates take indices 2 and 3, so the colour moves to 4 and the alpha to 5.
  GR_Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), F(args, 5));
}

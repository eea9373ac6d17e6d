// The graphics family's table and registration, and its shared argument readers.
#include "Files/Function/Function_Graphics.h"

#include "Files/Base/Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Text.h"

namespace gfxargs {

// Turns script arguments into the number kinds that drawing code takes, and ties script names to
// the graphics built-ins. The readers build on one another: this one fetches the double, and the
// others narrow, round or compare it. None of them receives the argument count, so the index must
// lie within the arguments actually passed. The table pairs each script name with its handler and
// a number, and the colour and color spellings of a name share one handler, so a change to that
// handler reaches both. InitGraphicFunctions hands the table over and then starts the text family.
double Real(const SValue* args, int32_t i) { return Value_RealOrZero(&args[i]); }
// Narrowing keeps 24 significant bits: whole numbers up to 16777216 stay exact, while 16777217
// becomes 16777216. Use Real or Int where a larger whole number must survive.
float Single(const SValue* args, int32_t i) { return static_cast<float>(Real(args, i)); }
// Rounds straight from the double, without the single-precision step that Colour takes. Halves go
// to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; a plain cast would give 2 and 3.
int32_t Int(const SValue* args, int32_t i) { return Convert_RoundToInt32(Real(args, i)); }
// Goes through single precision first, then rounds. A 24-bit colour passes unchanged, since
// 16777215 still fits a float exactly, but larger values can lose their low bits.
uint32_t Colour(const SValue* args, int32_t i) {
  // Widening back to double is exact, so it only suits the converter's parameter and does not
  // restore lost bits. The signed result is then reinterpreted modulo 2^32, which turns -1 into
  // 0xFFFFFFFF.
  return static_cast<uint32_t>(Convert_RoundToInt32(static_cast<double>(Single(args, i))));
}
// The test is a threshold, not "non-zero": 0.4 and -1 are false, 0.5 and 1 are true, and a NaN is
// false because the comparison fails. It is made after narrowing, so 0.49999999 rounds to 0.5f and
// counts as true, though the double itself is below one half.
bool Flag(const SValue* args, int32_t i) { return Single(args, i) >= 0.5f; }

}  // namespace gfxargs

namespace {

// The family's table in registration order: colours and the draw state, 2-D drawing, surfaces, then textures.
constexpr SBuiltInEntry kGraphicsTable[] = {
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_colour", F_MakeColourRGB, 3},
    {"make_color", F_MakeColourRGB, 3},
    {"make_colour_rgb", F_MakeColourRGB, 3},
    {"make_color_rgb", F_MakeColourRGB, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"merge_colour", F_MergeColour, 3},
    {"merge_color", F_MergeColour, 3},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_point", F_DrawPoint, 2},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
    {"texture_exists", F_TextureExists, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
};

}  // namespace

// The single entry point for both families; a caller that runs this should not call
// InitTextFunctions as well, or the text setup would run twice.
void InitGraphicFunctions() {
  // The table is a constexpr array at namespace scope, so its rows and name literals last for the
  // whole program and pointers to them stay valid after this call.
  Code_Function_RegisterTable(kGraphicsTable);
  // Runs after the graphics rows are handed over, so whatever the text family registers comes
  // behind them; swapping the two calls would change the registration order.
  InitTextFunctions();
}

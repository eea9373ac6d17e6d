// The 3-D built-in family and its registration: switches, primitives and vertices, shapes, lights, the
// transform and model built-ins at their places, alpha blending and texture flushing. Arguments are
// read as they stand; only the lights and alpha blending report errors.
#include <cstdint>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_D3D.h"
#include "engine/render/Drawing/Graphics_3D_Model.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_3D.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"

namespace {

// Render state slot that draw_enable_alphablend writes; no other built-in here uses it.
constexpr int32_t kAlphaBlendSlot = 12;

// Base reader for the helpers below. The index is checked against argc first, so an argument that
// was not passed reads 0 and args is not read past its end.
double real(int32_t argc, const SValue* args, int32_t i) { return i < argc ? Value_RealOrZero(&args[i]) : 0.0; }
// Narrows to float, which is what the vertex, shape and light calls take for coordinates.
float num(int32_t argc, const SValue* args, int32_t i) { return static_cast<float>(real(argc, args, i)); }
// A switch is on from 0.5 upwards: 0.4 and negative numbers are off, 0.5 and 1 are on, and a
// missing argument is off.
bool flag(int32_t argc, const SValue* args, int32_t i) { return real(argc, args, i) >= 0.5; }
// Used for primitive kinds, steps and most colours. The double goes straight to an integer without
// passing through float, so large colour values keep their low bits.
int32_t rounded(int32_t argc, const SValue* args, int32_t i) { return Convert_RoundToInt32(real(argc, args, i)); }
// Cuts the fraction instead of rounding it: 7.9 gives 7 here, where rounded() would give 8. Fog
// distances, light indices and light colours go through this one, so swapping the two helpers
// changes results.
int32_t truncated(int32_t argc, const SValue* args, int32_t i) { return Convert_RealToInt32(real(argc, args, i)); }
STextureRef texture(int32_t argc, const SValue* args, int32_t i) {
  // A missing argument gives the same empty reference (None, -1, null) that d3d_primitive_begin
  // passes for untextured drawing.
  return i < argc ? GR_TextureValue_Resolve(&args[i]) : STextureRef{ETextureRef::None, -1, nullptr};
}

BUILTIN(F_D3dStart) {
  // The result is 1 or 0 according to what the mode switch returns; d3d_end makes the same call
  // with false and reports in the same way.
  Value_SetReal(&result, GR_D3D_Set3DMode(true) ? 1.0 : 0.0);
}
BUILTIN(F_D3dEnd) {
  Value_SetReal(&result, GR_D3D_Set3DMode(false) ? 1.0 : 0.0);
}
BUILTIN(F_D3dSetPerspective) { GR_D3D_SetPerspective(flag(argc, args, 0)); }
BUILTIN(F_D3dSetHidden) { GR_D3D_SetHidden(flag(argc, args, 0)); }
BUILTIN(F_D3dSetDepth) { GR_Draw_SetDepth(num(argc, args, 0)); }
BUILTIN(F_D3dSetLighting) {
  // The setting is handed to two places, the mirror kept by the 3-D drawing code and the device
  // state. Both must get the same value, so a change to one call has to be made to the other.
  GR_3D_SetMirrorLighting(flag(argc, args, 0));
  GR_D3D_SetLighting(flag(argc, args, 0));
}
BUILTIN(F_D3dSetShading) { GR_D3D_SetShading(flag(argc, args, 0)); }
// Fog distances are whole numbers; they are not cut to 16 bits.
BUILTIN(F_D3dSetFog) {
  // The colour is rounded while both distances are truncated before they become floats, so
  // distances of 100.9 and 500.2 reach the renderer as 100 and 500.
  GR_D3D_SetFog(flag(argc, args, 0), rounded(argc, args, 1), static_cast<float>(truncated(argc, args, 2)),
                static_cast<float>(truncated(argc, args, 3)));
}
BUILTIN(F_D3dSetCulling) { GR_D3D_SetCulling(flag(argc, args, 0)); }
BUILTIN(F_D3dSetZwriteenable) { GR_D3D_SetZWriteEnable(flag(argc, args, 0)); }

BUILTIN(F_DrawEnableAlphablend) {
  // The result is set before the checks, so both error paths and the normal path return 0.
  Value_SetReal(&result, 0.0);
  // The count test has to come first, because the next line reads args[0].
  if (argc != 1) return Error_ShowRuntime("Illegal argument count", false);
  if (Value_Kind(&args[0]) != KIND_REAL) return Error_ShowRuntime("Illegal argument type: true/false expected", false);
  // The number is truncated and stored as it is, without the 0.5 threshold of flag(): 0.7 becomes
  // 0, although the d3d_set_* switches would take it as on.
  GR_StateCache().SetRenderState(kAlphaBlendSlot, Convert_RealToInt32(args[0].value.real));
}
BUILTIN(F_DrawTextureFlush) {
  // The batch goes out before the textures are flushed, so that drawing already queued does not
  // outlive the textures it refers to. Keep this order.
  GR_Batch_Flush();
  GR_Texture_FlushAll();
  Value_SetReal(&result, 0.0);
}

BUILTIN(F_D3dPrimitiveBegin) {
  // Passes the empty texture reference explicitly; the textured variant below differs only in
  // resolving its second argument.
  GR_3D_PrimitiveBegin(rounded(argc, args, 0), STextureRef{ETextureRef::None, -1, nullptr});
}
BUILTIN(F_D3dPrimitiveBeginTexture) { GR_3D_PrimitiveBegin(rounded(argc, args, 0), texture(argc, args, 1)); }
BUILTIN(F_D3dPrimitiveEnd) { GR_3D_PrimitiveEnd(); }
BUILTIN(F_D3dVertex) { GR_3D_Vertex(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2)); }
// In the coloured vertex built-ins the colour is the rounded argument and the alpha after it stays
// a float. Here that is index 3 and index 4.
BUILTIN(F_D3dVertexColour) {
  GR_3D_VertexColour(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), rounded(argc, args, 3),
                                    num(argc, args, 4));
}
BUILTIN(F_D3dVertexTexture) {
  GR_3D_VertexTexture(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), num(argc, args, 3),
                                     num(argc, args, 4));
}
// Position takes indices 0 to 2 and the texture pair 3 and 4, which moves the colour to index 5
// and the alpha to 6.
BUILTIN(F_D3dVertexTextureColour) {
  GR_3D_VertexTextureColour(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2),
                                           num(argc, args, 3), num(argc, args, 4), rounded(argc, args, 5),
                                           num(argc, args, 6));
}
BUILTIN(F_D3dVertexNormal) {
  GR_3D_VertexNormal(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), num(argc, args, 3),
                                    num(argc, args, 4), num(argc, args, 5));
}
BUILTIN(F_D3dVertexNormalColour) {
  GR_3D_VertexNormalColour(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2),
                                          num(argc, args, 3), num(argc, args, 4), num(argc, args, 5),
                                          rounded(argc, args, 6), num(argc, args, 7));
}
BUILTIN(F_D3dVertexNormalTexture) {
  GR_3D_VertexNormalTexture(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2),
                                           num(argc, args, 3), num(argc, args, 4), num(argc, args, 5),
                                           num(argc, args, 6), num(argc, args, 7));
}
// The longest vertex form: position 0 to 2, normal 3 to 5, texture pair 6 and 7, colour 8, alpha
// 9. The shorter forms leave out groups and close the gap, so the index of the colour differs from
// form to form.
BUILTIN(F_D3dVertexNormalTextureColour) {
  GR_3D_VertexNormalTextureColour(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2),
                                                 num(argc, args, 3), num(argc, args, 4), num(argc, args, 5),
                                                 num(argc, args, 6), num(argc, args, 7), rounded(argc, args, 8),
                                                 num(argc, args, 9));
}

// The nine leading arguments that the six shapes share: two corners at 0 to 5, the texture at 6
// and two texture repeats at 7 and 8. It expands to a bare argument list that uses argc and args
// by name, so it works only inside a BUILTIN body. Extra shape arguments start at index 9.
#define COORDS num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), num(argc, args, 3), num(argc, args, 4), \
               num(argc, args, 5), texture(argc, args, 6), num(argc, args, 7), num(argc, args, 8)
BUILTIN(F_D3dDrawBlock) { GR_3D_DrawBlock(COORDS); }
// Index 9 is the closed flag and index 10 the step count, as for the cone. The ellipsoid has no
// closed flag, so its steps sit at index 9.
BUILTIN(F_D3dDrawCylinder) { GR_3D_DrawCylinder(COORDS, flag(argc, args, 9), rounded(argc, args, 10)); }
BUILTIN(F_D3dDrawCone) { GR_3D_DrawCone(COORDS, flag(argc, args, 9), rounded(argc, args, 10)); }
BUILTIN(F_D3dDrawEllipsoid) { GR_3D_DrawEllipsoid(COORDS, rounded(argc, args, 9)); }
BUILTIN(F_D3dDrawWall) { GR_3D_DrawWall(COORDS); }
BUILTIN(F_D3dDrawFloor) { GR_3D_DrawFloor(COORDS); }
#undef COORDS

BUILTIN(F_D3dLightDefineAmbient) {
  // Unlike the other light built-ins this one takes no index. A missing or non-numeric colour is
  // ignored without a report, and the ambient light stays as it was.
  if (argc >= 1 && Value_Kind(&args[0]) == KIND_REAL) GR_3D_LightDefineAmbient(Convert_RealToInt32(args[0].value.real));
}

// The light index truncated; false after the report when it is outside 0..7.
bool lightIndex(int32_t argc, const SValue* args, int32_t* index) {
  *index = truncated(argc, args, 0);
  // The test runs on the truncated number, so 7.9 passes as light 7 and -0.5 as light 0, while 8
  // and -1 are reported. A missing index reads 0 and so means light 0.
  if (*index >= 0 && *index <= 7) return true;
  Error_ShowRuntime("Light index out of range - must be between 0 and 7 (inclusive)", false);
  return false;
}

BUILTIN(F_D3dLightDefineDirection) {
  // Set before the index check, so the script gets -1 whether the light was defined or the index
  // was refused. The two light built-ins below do the same.
  Value_SetReal(&result, -1.0);
  int32_t i;
  // The index is written even when the check fails, so it may be used only inside this branch. The
  // colour is truncated here, whereas vertex colours are rounded.
  if (lightIndex(argc, args, &i))
    GR_3D_LightDefineDirection(i, num(argc, args, 1), num(argc, args, 2), num(argc, args, 3), truncated(argc, args, 4));
}
BUILTIN(F_D3dLightDefinePoint) {
  Value_SetReal(&result, -1.0);
  int32_t i;
  if (lightIndex(argc, args, &i))
    GR_3D_LightDefinePoint(i, num(argc, args, 1), num(argc, args, 2), num(argc, args, 3), num(argc, args, 4),
                           truncated(argc, args, 5));
}
BUILTIN(F_D3dLightEnable) {
  Value_SetReal(&result, -1.0);
  int32_t i;
  // The flag is read at index 1 with the usual 0.5 threshold, so leaving it out switches the light
  // off.
  if (lightIndex(argc, args, &i)) GR_3D_LightEnable(i, flag(argc, args, 1));
}

// Each entry gives the script name, the function and the argument count, which equals the highest
// index the function reads plus one: d3d_vertex reads 0 to 2 and has 3. Both spellings of colour
// point at one function, so a change to it affects both names.
constexpr SBuiltInEntry kD3DHead[] = {
    {"d3d_start", F_D3dStart, 0},
    {"d3d_end", F_D3dEnd, 0},
    {"d3d_set_perspective", F_D3dSetPerspective, 1},
    {"d3d_set_hidden", F_D3dSetHidden, 1},
    {"d3d_set_depth", F_D3dSetDepth, 1},
    {"d3d_set_lighting", F_D3dSetLighting, 1},
    {"d3d_set_shading", F_D3dSetShading, 1},
    {"d3d_set_fog", F_D3dSetFog, 4},
    {"d3d_set_culling", F_D3dSetCulling, 1},
    {"d3d_set_zwriteenable", F_D3dSetZwriteenable, 1},
    {"d3d_primitive_begin", F_D3dPrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_D3dPrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_D3dPrimitiveEnd, 0},
    {"d3d_vertex", F_D3dVertex, 3},
    {"d3d_vertex_color", F_D3dVertexColour, 5},
    {"d3d_vertex_colour", F_D3dVertexColour, 5},
    {"d3d_vertex_texture", F_D3dVertexTexture, 5},
    {"d3d_vertex_texture_color", F_D3dVertexTextureColour, 7},
    {"d3d_vertex_texture_colour", F_D3dVertexTextureColour, 7},
    {"d3d_vertex_normal", F_D3dVertexNormal, 6},
    {"d3d_vertex_normal_color", F_D3dVertexNormalColour, 8},
    {"d3d_vertex_normal_colour", F_D3dVertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_D3dVertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_D3dVertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_colour", F_D3dVertexNormalTextureColour, 10},
    {"d3d_draw_block", F_D3dDrawBlock, 9},
    {"d3d_draw_cylinder", F_D3dDrawCylinder, 11},
    {"d3d_draw_cone", F_D3dDrawCone, 11},
    {"d3d_draw_ellipsoid", F_D3dDrawEllipsoid, 10},
    {"d3d_draw_wall", F_D3dDrawWall, 9},
    {"d3d_draw_floor", F_D3dDrawFloor, 9},
};

// Kept apart from the first table because the transform built-ins are registered between the two.
constexpr SBuiltInEntry kD3DLights[] = {
    {"d3d_light_define_ambient", F_D3dLightDefineAmbient, 1},
    {"d3d_light_define_direction", F_D3dLightDefineDirection, 5},
    {"d3d_light_define_point", F_D3dLightDefinePoint, 6},
    {"d3d_light_enable", F_D3dLightEnable, 2},
};

// Two names share the alpha blending function, so they behave identically.
constexpr SBuiltInEntry kD3DTail[] = {
    {"Tobrin_EnableAlphaBlend", F_DrawEnableAlphablend, 1},
    {"draw_enable_alphablend", F_DrawEnableAlphablend, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
};

}  // namespace

// The family is split into three tables so that the transform and model built-ins, which live in
// other files, can be registered between them. The calls run in the family's table order: switches
// and shapes, transforms, lights, models, then blending and flushing. Moving a call changes that
// order.
void InitD3DFunctions() {
  Code_Function_RegisterTable(kD3DHead);
  GR_Transform_RegisterFunctions();
  Code_Function_RegisterTable(kD3DLights);
  GR_Model_RegisterFunctions();
  Code_Function_RegisterTable(kD3DTail);
}

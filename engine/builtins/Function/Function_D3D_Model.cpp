// The d3d_model_* built-ins. The id is the first argument rounded; other numbers are read as they stand
// (colours, kinds and steps rounded, the closed flag true at 0.5 or more). They report nothing, except
// that a model file that cannot be found is logged.
#include <cstdint>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/core/Files/Support_File.h"
#include "engine/render/Drawing/Graphics_3D_Model.h"
#include "engine/core/Files/FileAccess.h"

namespace {

// Size of the local path buffers in load and save; it is passed along with each buffer so that the
// file calls know the limit.
constexpr int kPathSize = 1024;

// A missing argument reads 0, so the built-ins below can read by fixed index without checking argc
// themselves.
double real(int32_t argc, const SValue* args, int32_t i) { return i < argc ? Value_RealOrZero(&args[i]) : 0.0; }
// An id of 2.7 means model 3, and a missing or non-numeric id means model 0.
int32_t modelId(int32_t argc, const SValue* args) { return Convert_RoundToInt32(real(argc, args, 0)); }

// How the built-in's numbers after the id fill the ten slots: 'f' float, 'c' colour or step (rounded),
// 'b' flag (0 or 1).
void addItem(int32_t argc, const SValue* args, int32_t kind, const char* layout) {
  // Zeroed first, so slots that the layout does not name reach the model as 0.
  S3DModelSlot slots[10] = {};
  // The layout string decides how many arguments are read, and the limit of 10 keeps the writes
  // inside the array. The longest layouts below use exactly ten letters.
  for (int32_t n = 0; layout[n] && n < 10; ++n) {
    // The id takes argument 0, so slot n comes from argument n + 1. For the cylinder, "ffffffffbc"
    // puts the closed flag from argument 9 in slot 8 and the steps from argument 10 in slot 9.
    double v = real(argc, args, n + 1);
    if (layout[n] == 'f') slots[n].f = static_cast<float>(v);
    else if (layout[n] == 'c') slots[n].i = Convert_RoundToInt32(v);
    else slots[n].i = v >= 0.5 ? 1 : 0;
  }
  // Kind 0 starts a primitive. Its slot is a float that must hold a whole primitive kind, so the
  // value the loop stored is replaced by the rounded one: 4.7 becomes 5.0.
  if (kind == 0) slots[0].f = static_cast<float>(Convert_RoundToInt32(real(argc, args, 1)));
  GR_Model_AddItem(modelId(argc, args), kind, slots);
}

bool nameArgs(int32_t argc, const SValue* args) {
  // The count is tested first, so neither argument is read unless it was passed. The last test
  // refuses a string value with no text behind it, which load and save would otherwise hand to the
  // file calls.
  return argc >= 2 && Value_Kind(&args[0]) == KIND_REAL && Value_Kind(&args[1]) == KIND_STRING && args[1].value.text;
}

// Makes one built-in per model item. The kind number tells GR_Model_AddItem what the slots mean,
// and the layout must agree with the argument order of the matching d3d_* drawing built-in,
// without its texture.
#define ITEM(Name, kind, layout) \
  BUILTIN(F_##Name) { addItem(argc, args, kind, layout); }

BUILTIN(F_D3dModelCreate) {
  Value_SetReal(&result, GR_Model_Create());
}
BUILTIN(F_D3dModelDestroy) { GR_Model_Destroy(modelId(argc, args)); }
BUILTIN(F_D3dModelClear) { GR_Model_Clear(modelId(argc, args)); }

// 1 when the file was found and read as a model, 0 otherwise.
BUILTIN(F_D3dModelLoad) {
  // Bad arguments give -1, which a script can tell apart from 0 for a file that was missing or
  // could not be read.
  if (!nameArgs(argc, args)) return Value_SetReal(&result, -1.0);
  const char* name = args[1].value.text;
  char path[kPathSize];
  // The save area is tried before the bundle, so a saved file hides a bundled one of the same
  // name. Each side must both exist and yield a path; if the save side fails on either count, the
  // bundle is still tried.
  bool found = (LoadSave_SaveFileExists(name) && LoadSave_FindSavePath(path, kPathSize, name)) ||
               (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(path, kPathSize, name));
  if (!found) {
    LogConsole->Output("d3d_model_load - unable to find file %s\n", name);
    return Value_SetReal(&result, 0.0);
  }
  // Reached only with a resolved path; the model named by the id receives the contents.
  Value_SetReal(&result, GR_Model_Load(modelId(argc, args), path) ? 1.0 : 0.0);
}

// -1 when the file was written, 0 when it could not be.
BUILTIN(F_D3dModelSave) {
  // Leaves the result untouched, unlike load, which sets -1 for bad arguments.
  if (!nameArgs(argc, args)) return;
  char path[kPathSize];
  bool ok = LoadSave_ResolveSavePath(path, kPathSize, args[1].value.text);
  // The directory is created before the write, so a name with a new subfolder can be saved. This
  // is skipped when no path could be resolved.
  if (ok) File_CreateDirectoryOfPath(path);
  // GR_Model_Save runs only if the path was resolved, because && stops at a false ok. Success is
  // -1 here but 1 in load, so the two results cannot be tested alike.
  Value_SetReal(&result, ok && GR_Model_Save(modelId(argc, args), path) ? -1.0 : 0.0);
}

BUILTIN(F_D3dModelDraw) {
  // The texture belongs to the draw call rather than to the model's items, which is why the shape
  // layouts below have no place for one. Without a fifth argument the model is drawn with the
  // empty reference.
  STextureRef texture = argc > 4 ? GR_TextureValue_Resolve(&args[4]) : STextureRef{ETextureRef::None, -1, nullptr};
  GR_Model_Draw(modelId(argc, args), static_cast<float>(real(argc, args, 1)), static_cast<float>(real(argc, args, 2)),
                static_cast<float>(real(argc, args, 3)), texture);
}

// The kinds run from 0 to 15, with a gap in none of them. In the coloured vertices 'c' marks the
// colour and the 'f' after it the alpha; in the cylinder, cone and ellipsoid 'c' is the step
// count.
ITEM(D3dModelPrimitiveBegin, 0, "f")
ITEM(D3dModelPrimitiveEnd, 1, "")
ITEM(D3dModelVertex, 2, "fff")
ITEM(D3dModelVertexColour, 3, "fffcf")
ITEM(D3dModelVertexTexture, 4, "fffff")
ITEM(D3dModelVertexTextureColour, 5, "fffffcf")
ITEM(D3dModelVertexNormal, 6, "ffffff")
ITEM(D3dModelVertexNormalColour, 7, "ffffffcf")
ITEM(D3dModelVertexNormalTexture, 8, "ffffffff")
ITEM(D3dModelVertexNormalTextureColour, 9, "ffffffffcf")
ITEM(D3dModelBlock, 10, "ffffffff")
ITEM(D3dModelCylinder, 11, "ffffffffbc")
ITEM(D3dModelCone, 12, "ffffffffbc")
ITEM(D3dModelEllipsoid, 13, "ffffffffc")
ITEM(D3dModelWall, 14, "ffffffff")
ITEM(D3dModelFloor, 15, "ffffffff")
#undef ITEM

constexpr SBuiltInEntry kModelTable[] = {
    {"d3d_model_create", F_D3dModelCreate, 0},
    {"d3d_model_destroy", F_D3dModelDestroy, 1},
    {"d3d_model_clear", F_D3dModelClear, 1},
    {"d3d_model_load", F_D3dModelLoad, 2},
    {"d3d_model_save", F_D3dModelSave, 2},
    {"d3d_model_draw", F_D3dModelDraw, 5},
    {"d3d_model_primitive_begin", F_D3dModelPrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_D3dModelPrimitiveEnd, 1},
    {"d3d_model_vertex", F_D3dModelVertex, 4},
    {"d3d_model_vertex_color", F_D3dModelVertexColour, 6},
    {"d3d_model_vertex_colour", F_D3dModelVertexColour, 6},
    {"d3d_model_vertex_texture", F_D3dModelVertexTexture, 6},
    {"d3d_model_vertex_texture_color", F_D3dModelVertexTextureColour, 8},
    {"d3d_model_vertex_texture_colour", F_D3dModelVertexTextureColour, 8},
    {"d3d_model_vertex_normal", F_D3dModelVertexNormal, 7},
    {"d3d_model_vertex_normal_color", F_D3dModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_texture", F_D3dModelVertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_color", F_D3dModelVertexNormalTextureColour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_D3dModelVertexNormalTextureColour, 11},
    {"d3d_model_block", F_D3dModelBlock, 9},
    {"d3d_model_cylinder", F_D3dModelCylinder, 11},
    {"d3d_model_cone", F_D3dModelCone, 11},
    {"d3d_model_ellipsoid", F_D3dModelEllipsoid, 10},
    {"d3d_model_wall", F_D3dModelWall, 9},
    {"d3d_model_floor", F_D3dModelFloor, 9},
};

}  // namespace

// The table is private to this file, so this function is the way for the family's registration to
// reach it.
void GR_Model_RegisterFunctions() { Code_Function_RegisterTable(kModelTable); }

// The shader built-ins and their registration: selecting shaders, finding and setting uniforms and
// samplers, texture stages and texel sizes. Every error is a non-fatal run-time error; the built-in
// then does nothing more and keeps its default result.
#include <cstdint>
#include <vector>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Shader.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

// Texture values below this that name no texture look like resource indices.
constexpr int32_t kResourceIdLimit = 2048;

bool isReal(const SValue* args, int32_t i) { return Value_Kind(&args[i]) == KIND_REAL; }
// Reads the real field without looking at the kind, so isReal or checkTypes has to pass first. A
// handle given as 2.7 becomes 3.
int32_t rounded(const SValue* args, int32_t i) { return Convert_RoundToInt32(args[i].value.real); }

// With no arguments the loop does not run and the answer is true.
bool allReal(int32_t argc, const SValue* args) {
  for (int32_t i = 0; i < argc; ++i)
    if (!isReal(args, i)) return false;
  return true;
}

// Reporting does not end the built-in: the caller has to return when this answers false.
bool checkCount(int32_t argc, int32_t wanted, const char* message) {
  if (argc == wanted) return true;
  Error_ShowRuntime(message, false);
  return false;
}

bool checkTypes(int32_t argc, const SValue* args, const char* message = "Illegal argument type") {
  if (allReal(argc, args)) return true;
  Error_ShowRuntime(message, false);
  return false;
}

// The shader of a handle argument, or null after "Illegal shader handle".
CShader* shaderOf(const SValue* args, int32_t i) {
  CShader* s = Shader_Get(rounded(args, i));
  if (!s) Error_ShowRuntime("Illegal shader handle", false);
  return s;
}

// Flushes the batch and makes a pending shader current, so uniforms reach the shader that draws.
void pending() {
  // The flush comes before the shader change, because what is already queued belongs to the shader
  // that is still current.
  GR_Batch_Flush();
  if (Shader_ChangePending()) Shader_Apply();
}

BUILTIN(F_ShaderSet) {
  // The -1 is also what a successful call returns, so the result does not tell success from
  // failure.
  Value_SetReal(&result, -1.0);
  // The count is tested first and the || stops there on an error, so args[0] is read only when it
  // was passed.
  if (!checkCount(argc, 1, "shader_set: Illegal argument count") || !checkTypes(argc, args)) return;
  int32_t handle = rounded(args, 0);
  // A handle of -1 is let through without the error and goes on to Shader_Get like a valid one.
  if (handle != -1 && !Shader_Get(handle)) return Error_ShowRuntime("Illegal shader handle", false);
  Shader_SetWanted(Shader_Get(handle));
  if (Shader_ChangePending()) Shader_Apply();
}

BUILTIN(F_ShaderReset) {
  Value_SetReal(&result, -1.0);
  if (!checkCount(argc, 0, "shader_set: Illegal argument count")) return;
  // A null wanted shader asks for none. The flush follows before Shader_Apply, so queued drawing
  // goes out while the old shader is still current.
  Shader_SetWanted(nullptr);
  GR_Batch_Flush();
  if (Shader_ChangePending()) Shader_Apply();
}

BUILTIN(F_ShaderIsCompiled) {
  if (!checkCount(argc, 1, "shader_set: Illegal argument count") || !checkTypes(argc, args)) return;
  // A shader that exists but has an error gives 0. A bad handle sets nothing, so the result stays
  // as it was on entry, not -1.
  if (CShader* s = shaderOf(args, 0)) Value_SetReal(&result, s->hasError ? 0.0 : 1.0);
}

// Shared by the uniform and the sampler lookup, which differ only in the count message and the
// final search. The result is -1 until that search has run.
void lookUp(SValue& result, int32_t argc, SValue* args, const char* countMessage, bool sampler) {
  Value_SetReal(&result, -1.0);
  if (!checkCount(argc, 2, countMessage)) return;
  if (!isReal(args, 0) || Value_Kind(&args[1]) != KIND_STRING) return Error_ShowRuntime("Illegal argument type", false);
  CShader* s = shaderOf(args, 0);
  const char* name = Value_TextOrNull(&args[1]);
  // shaderOf has already reported the bad handle, so leaving with the -1 is enough.
  if (!s) return;
  Value_SetReal(&result, sampler ? Shader_FindSampler(s, name) : Shader_FindUniform(s, name));
}

BUILTIN(F_ShaderGetUniform) { lookUp(result, argc, args, "shader_get_uniform: Illegal argument count", false); }
BUILTIN(F_ShaderGetSamplerIndex) {
  lookUp(result, argc, args, "shader_get_sampler_index: Illegal argument count", true);
}

void setValues(SValue& result, int32_t argc, SValue* args, const char* countMessage, bool integers) {
  Value_SetReal(&result, -1.0);
  // The count includes the uniform index, so 2 to 5 arguments mean one to four values. The table
  // registers these built-ins with -1 instead of a fixed count, which makes this the place where
  // the range is enforced.
  if (argc < 2 || argc > 5) return Error_ShowRuntime(countMessage, false);
  if (!checkTypes(argc, args)) return;
  // Runs only after the checks, so a rejected call neither flushes the batch nor changes the
  // shader.
  pending();
  double values[4] = {};
  // Shifts the values down past the index: with three arguments, args[1] and args[2] land in
  // values[0] and values[1], the rest stay 0, and the count passed on is 2.
  for (int32_t i = 1; i < argc; ++i) values[i - 1] = args[i].value.real;
  // The index is truncated, whereas shader handles are rounded: 2.7 means index 2 here but handle
  // 3 in shader_set.
  int32_t index = Convert_RealToInt32(args[0].value.real);
  if (integers) Shader_SetUniformI(index, argc - 1, values);
  else Shader_SetUniformF(index, argc - 1, values);
}

BUILTIN(F_ShaderSetUniformI) { setValues(result, argc, args, "shader_set_uniform_i: Illegal argument count", true); }
BUILTIN(F_ShaderSetUniformF) { setValues(result, argc, args, "shader_set_uniform_f: Illegal argument count", false); }

// The first row of an array argument as reals, whole groups only; false after the error.
bool arrayValues(const SValue* args, const char* countMessage, int32_t argc, size_t group, std::vector<double>* out) {
  if (!checkCount(argc, 2, countMessage)) return false;
  // Stays null for an argument that is not an array; the kind test below reports that case before
  // the pointer is used.
  const SValueArray* a = Value_Kind(&args[1]) == KIND_ARRAY ? args[1].value.array : nullptr;
  if (!isReal(args, 0) || Value_Kind(&args[1]) != KIND_ARRAY) {
    Error_ShowRuntime("Illegal argument type", false);
    return false;
  }
  // A null array, one without rows and one without row storage all count as length 0, so they end
  // in the "Illegal array count" error below.
  int32_t length = a && a->rowCount > 0 && a->rows ? a->rows[0].length : 0;
  if (length < static_cast<int32_t>(group)) {
    Error_ShowRuntime("Illegal array count", false);
    return false;
  }
  // Integer division drops an incomplete last group: 10 elements in groups of 4 give 8, and the
  // last two are ignored.
  size_t whole = static_cast<size_t>(length) / group * group;
  // Appends to the vector, so callers pass an empty one. A valid array yields at least one whole
  // group.
  for (size_t i = 0; i < whole; ++i) out->push_back(Value_RealOrZero(&a->rows[0].elements[i]));
  return true;
}

BUILTIN(F_ShaderSetUniformIArray) {
  Value_SetReal(&result, -1.0);
  std::vector<double> v;
  if (!arrayValues(args, "shader_set_uniform_i: Illegal argument count", argc, 4, &v)) return;
  pending();
  std::vector<int32_t> ints;
  for (double x : v) ints.push_back(Convert_RealToInt32(x));
  // The count is in groups of four, not in elements: 8 integers are passed as 2.
  Shader_SetUniformIArray(Convert_RealToInt32(args[0].value.real), static_cast<int32_t>(ints.size() / 4), ints.data());
}

BUILTIN(F_ShaderSetUniformFArray) {
  Value_SetReal(&result, -1.0);
  std::vector<double> v;
  if (!arrayValues(args, "shader_set_uniform_f: Illegal argument count", argc, 4, &v)) return;
  pending();
  // Narrows each double to a float, so digits beyond float precision are lost.
  std::vector<float> floats(v.begin(), v.end());
  Shader_SetUniformFArray(Convert_RealToInt32(args[0].value.real), static_cast<int32_t>(floats.size() / 4),
                          floats.data());
}

BUILTIN(F_ShaderSetUniformMatrix) {
  Value_SetReal(&result, -1.0);
  if (!checkCount(argc, 1, "shader_set_uniform_matrix: Illegal argument count") || !checkTypes(argc, args)) return;
  pending();
  // The matrix is taken as it stands at this call; after a later change of the transform the
  // built-in has to be called again.
  SMatrix world = GR_D3D_GetMatrix(2);
  Shader_SetUniformMatrix(Convert_RealToInt32(args[0].value.real), 1, &world.m[0][0]);
}

BUILTIN(F_ShaderSetUniformMatrixArray) {
  Value_SetReal(&result, -1.0);
  std::vector<double> v;
  if (!arrayValues(args, "shader_set_uniform_matrix: Illegal argument count", argc, 16, &v)) return;
  pending();
  std::vector<float> floats(v.begin(), v.end());
  // Each matrix takes 16 reals in a row: an array of 40 was cut to 32 by arrayValues and is passed
  // as 2 matrices.
  Shader_SetUniformMatrix(Convert_RealToInt32(args[0].value.real), static_cast<int32_t>(floats.size() / 16),
                          floats.data());
}

BUILTIN(F_ShadersAreSupported) {
  if (!checkCount(argc, 0, "shaders_are_supported: Illegal argument count")) return;
  Value_SetReal(&result, GR_D3D_ShadersSupported() ? 1.0 : 0.0);
}

BUILTIN(F_ShaderEnableCornerId) {
  Value_SetReal(&result, -1.0);
  if (!checkCount(argc, 1, "draw_enable_corner_id: Illegal argument count") ||
      !checkTypes(argc, args, "draw_enable_corner_id: Illegal argument type"))
    return;
  // The comparison is strict, so exactly 0.5 turns the corner ids off.
  GR_Texture_SetCornerIds(args[0].value.real > 0.5);
}

// What a texture argument names: a texture record, none (-1 or a page on no texture), or false after
// the "looks like a resource" error. A number names a texture id only, never a page entry.
bool textureOf(const SValue* args, int32_t i, const char* builtin, STexture** out, bool* none) {
  STextureRef ref = GR_TextureValue_Resolve(&args[i]);
  *out = nullptr;
  *none = false;
  // Value_ArgPtrOrInt is called for the error it reports and its answer is dropped. A bad pointer
  // value does not stop here: it goes on to the end and returns true with neither a texture nor
  // the none flag.
  if (ref.kind == ETextureRef::Bad && Value_Kind(&args[i]) != KIND_PTR) {
    Value_ArgPtrOrInt(args, i);
    return false;
  }
  if (ref.kind == ETextureRef::None) {
    *none = true;
    return true;
  }
  // Only small unknown numbers are refused: an unused id of 37 gives the error, while an unused
  // 5000 passes and leaves the texture null.
  if (ref.kind == ETextureRef::Id && !GR_Texture_Exists(ref.id) && ref.id < kResourceIdLimit) {
    Error_ShowRuntime((std::string(builtin) + ": illegal texture provided, This looks like a sprite or background ID.")
                          .c_str(),
                      false);
    return false;
  }
  // The existence test comes before the handle is fetched, so an id or page entry whose texture is
  // gone yields null, not a stale record.
  if (ref.kind == ETextureRef::Id || ref.kind == ETextureRef::PageEntry)
    *out = GR_Texture_Exists(ref.id) ? GR_Texture_GetHandle(ref.id) : nullptr;
  return true;
}

BUILTIN(F_TextureSetStage) {
  Value_SetReal(&result, -1.0);
  if (!checkCount(argc, 2, "texture_set_stage: Illegal argument count")) return;
  if (!isReal(args, 0)) return Error_ShowRuntime("Illegal argument type", false);
  int32_t stage = rounded(args, 0);
  // Queued drawing is sent out before the stage changes, so it still uses the old texture. This
  // happens even when the texture argument is refused afterwards.
  GR_Batch_Flush();
  STexture* texture = nullptr;
  bool none = false;
  if (!textureOf(args, 1, "texture_set_stage", &texture, &none)) return;
  if (stage < 0 || stage > 8) return;
  // Null reaches the stage only when the argument really named no texture. An unknown texture,
  // with null and none false, leaves the stage as it was.
  if (texture || none) Textures_SetStage(stage, texture);
}

// Sets no default first: after a wrong count or a refused texture the result stays as it was on
// entry.
void texelSize(SValue& result, int32_t argc, SValue* args, const char* builtin, bool width) {
  if (argc != 1) return Error_ShowRuntime("Illegal argument count", false);
  STexture* texture = nullptr;
  bool none = false;
  if (!textureOf(args, 0, builtin, &texture, &none)) return;
  int32_t size = texture ? (width ? texture->Width() : texture->Height()) : 1;
  // A width of 256 gives 0.00390625. Without a texture the size is 1, and a size of 0 or less is
  // also taken as 1, so the division never meets zero.
  Value_SetReal(&result, 1.0 / (size > 0 ? size : 1));
}

BUILTIN(F_TextureGetTexelWidth) { texelSize(result, argc, args, "texture_get_texel_width", true); }
BUILTIN(F_TextureGetTexelHeight) { texelSize(result, argc, args, "texture_get_texel_height", false); }

// shader_reset takes no arguments, so it is registered for none.
const SBuiltInEntry kShaderFunctions[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
};

}  // namespace

// The functions and their table are local to this file, so this call is what makes them known by
// name.
void InitShaderFunctions() { Code_Function_RegisterTable(kShaderFunctions); }

// The uniform table and its reserved names, the register-file behaviour of the setters, compile
// failures and warnings, and the built-ins' argument messages, on the recording device.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/render/Graphics_API/Shader_Internal.h"
#include "Host/ShaderCompiler/ShaderCompiler.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"
#include "ShaderFixture.h"

namespace {

using namespace builtintest;
using namespace shadertest;
using draw3dtest::Recorder;

// Declares every reserved uniform, a constant named both "tone" and "_tone", an integer and a boolean.
const char* kReservedVertex = R"(
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
float4x4 ks_Matrices[5];
float4 ks_Lights_Direction[8];
float4 ks_Lights_PosRange[8];
float4 ks_Lights_Colour[8];
float4 ks_AmbientColour;
bool ks_LightingEnabled;
float4 tone;
float4 _tone;
int4 steps;
VS_OUT main(float4 pos : POSITION, float4 col : COLOR0) {
  VS_OUT o;
  o.pos = mul(ks_Matrices[4], pos);
  o.col = col * ks_AmbientColour + ks_Lights_Colour[1] + ks_Lights_Direction[2] + ks_Lights_PosRange[3] + tone + _tone;
  if (ks_LightingEnabled) o.col.r += steps.y;
  return o;
}
)";

// Declares no constant and no sampler, so a shader using it has only its vertex program's uniforms
// and a base texture register of -1.
const char* kColourFragment = R"(
float4 main(float4 col : COLOR0) : COLOR0 { return col; }
)";

// A one-row array of n copies of x.
SValue realArray(int n, double x) {
  std::vector<double> reals(static_cast<size_t>(n), x);
  SValue v{};
  Value_SetRealArray(&v, n, reals.data());
  return v;
}

// Runs on the recording device, so a test can read back what reached the constant registers and
// count the calls made. Handles restart at 0 in each test because the fixture's TearDown frees the
// shaders.
class Shaders : public ShaderTest<true> {
 protected:
  GraphicsDevice* device() { return GR_D3D_GetDevice(); }
  // Reads one register of four floats. The vertex and pixel stages have separate register files,
  // so the same number means a different register in each.
  std::vector<float> floats(bool vertex, uint32_t reg) {
    float v[4] = {};
    device()->GetShaderConstantF(vertex ? GfxShaderStage::Vertex : GfxShaderStage::Pixel, reg, v);
    return {v[0], v[1], v[2], v[3]};
  }
  // at() throws on a bad index. A lookup that failed with -1 becomes a huge size_t here and fails
  // the test instead of reading outside the table.
  const SShaderUniform& uniform(CShader* s, int32_t i) { return s->d3d->uniforms.at(static_cast<size_t>(i)); }
};

TEST_F(Shaders, TheUniformTableListsVertexConstantsFirstWithTheirRegisters) {
  CShader* s = AddShader("sh_reserved", kReservedVertex, kMaskFragment);
  ASSERT_FALSE(s->hasError) << s->errorText;
  ASSERT_NE(s->d3d, nullptr);
  const std::vector<SShaderUniform>& u = s->d3d->uniforms;
  ASSERT_GE(u.size(), 11u);
  // Five matrices take 20 float registers; each light array 8; then the ambient colour.
  EXPECT_EQ(u[0].name, "ks_Matrices");
  EXPECT_TRUE(u[0].vertexStage);
  EXPECT_EQ(u[0].registerIndex, 0);
  EXPECT_EQ(u[0].registerCount, 20);
  EXPECT_EQ(u[0].elements, 5u);
  // The next constant starts where the matrices end: registers 0 to 19 are taken.
  EXPECT_EQ(u[1].registerIndex, 20);
  EXPECT_EQ(u[4].name, "ks_AmbientColour");
  // 20 for the matrices plus 3 x 8 for the light arrays.
  EXPECT_EQ(u[4].registerIndex, 44);
  EXPECT_EQ(u[5].registerSet, GfxRegisterSet::Bool);
  // Booleans have a register set of their own, so the numbering starts again at 0.
  EXPECT_EQ(u[5].registerIndex, 0);
  // "steps" is the ninth and last vertex constant, hence index 8.
  EXPECT_EQ(u[8].registerSet, GfxRegisterSet::Int4);
  // The fragment program's constants follow, its samplers with the registers they name.
  EXPECT_FALSE(u.back().vertexStage);
  // These fields hold positions in the uniform table, not registers: ambientColour is 4 although
  // its register is 44. baseTextureRegister below is the exception and holds a sampler register.
  EXPECT_EQ(s->matrices, 0);
  EXPECT_EQ(s->lightsDirection, 1);
  EXPECT_EQ(s->lightsPosRange, 2);
  EXPECT_EQ(s->lightsColour, 3);
  EXPECT_EQ(s->ambientColour, 4);
  EXPECT_EQ(s->lightingEnabled, 5);
  EXPECT_EQ(s->baseTextureRegister, 0);
  // The answer is the sampler register, s1, and not a position in the table.
  EXPECT_EQ(Shader_FindSampler(s, "mask"), 1);
  // "_tone" is preferred when "tone" is asked for; names compare exactly.
  EXPECT_EQ(uniform(s, Shader_FindUniform(s, "tone")).name, "_tone");
  EXPECT_EQ(Shader_FindUniform(s, "TONE"), -1);
  EXPECT_EQ(Shader_FindUniform(s, "missing"), -1);
  CShader* plain = AddShader("sh_plain", kPassVertex, kColourFragment);
  EXPECT_EQ(plain->baseTextureRegister, -1);
  // kPassVertex declares only ks_Matrices among the reserved names; each one not declared is
  // marked with -1.
  EXPECT_EQ(plain->ambientColour, -1);
}

// Constants placed with register(): each starts at its register; the rest fill the lowest free ones in
// declaration order, around the placed ones.
const char* kPlacedFragment = R"(
float4 first;                        // c0
float4 tint : register(c5);
float4x4 look;                       // c1..c4: fits before tint
float4 pair[2] : register( ps, c8 ); // c8..c9, the register given after a profile
float4 after;                        // c6, past tint
int4 steps : register(i3);
bool flip : register(b4);
float4 main(float4 col : COLOR0) : COLOR0 {
  col = mul(look, col) * tint + first + after + pair[1];
  if (flip) col.r += steps.y;
  return col;
}
)";

// Uniforms are looked up by name here, so the test does not depend on where the vertex program's
// ks_Matrices pushes them in the table. The set is checked as well as the index, since c4, i4 and
// b4 are three different registers.
TEST_F(Shaders, ConstantsDeclaredAtARegisterStartThere) {
  CShader* s = AddShader("sh_placed", kPassVertex, kPlacedFragment);
  ASSERT_FALSE(s->hasError) << s->errorText;
  struct Expected {
    const char* name;
    uint32_t set;
    int32_t index;
  };
  for (Expected e : {Expected{"first", GfxRegisterSet::Float4, 0}, Expected{"tint", GfxRegisterSet::Float4, 5},
                     Expected{"look", GfxRegisterSet::Float4, 1}, Expected{"after", GfxRegisterSet::Float4, 6},
                     Expected{"pair", GfxRegisterSet::Float4, 8},
                     Expected{"steps", GfxRegisterSet::Int4, 3}, Expected{"flip", GfxRegisterSet::Bool, 4}}) {
    int32_t u = Shader_FindUniform(s, e.name);
    // Stops the test on a missing name, because uniform() could not take the -1.
    ASSERT_GE(u, 0) << e.name;
    EXPECT_EQ(uniform(s, u).registerSet, e.set) << e.name;
    EXPECT_EQ(uniform(s, u).registerIndex, e.index) << e.name;
  }
  // What a setter writes at the uniform's register is what the program reads there.
  Call("shader_set", RealArgs({0}));
  // The setter gets the uniform's table handle and finds from it both the stage and the register,
  // here c5 of the pixel stage.
  Call("shader_set_uniform_f", RealArgs({double(Shader_FindUniform(s, "tint")), 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(floats(false, 5), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(Shaders, BecomingCurrentSendsTheReservedUniformsOnce) {
  AddShader("sh_reserved", kReservedVertex, kColourFragment);
  // Set before the shader becomes current, because that is the moment at which the reserved
  // uniforms are sent.
  Call("d3d_light_define_ambient", RealArgs({0x0080FF}));
  Call("shader_set", RealArgs({0}));
  EXPECT_EQ(TakeError(), "");
  EXPECT_NE(device()->GetProgram(), 0u);
  // The ambient colour's bytes from the lowest: red, green, blue, top byte.
  std::vector<float> ambient = floats(true, 44);
  EXPECT_FLOAT_EQ(ambient[0], 1.0f);
  // 0x0080FF has 0x80 = 128 as its second byte, which gives about 0.502 for green.
  EXPECT_NEAR(ambient[1], 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(ambient[2], 0.0f);
  // World x view x projection is the fifth matrix: registers 16 to 19.
  const SMatrix* block = GR_D3D_GetMatrixBlock();
  // Matrix 4 starts at register 4 x 4 = 16, and each row fills one register. Register 19 is
  // therefore row 3, and its second float is m[3][1].
  EXPECT_FLOAT_EQ(floats(true, 16)[0], block[4].m[0][0]);
  EXPECT_FLOAT_EQ(floats(true, 19)[1], block[4].m[3][1]);
  size_t sends = Recorder()->Count(GfxCallKind::SetShaderConstantF);
  Call("shader_set", RealArgs({0}));
  // Setting the shader that is already current sends no constants again.
  EXPECT_EQ(Recorder()->Count(GfxCallKind::SetShaderConstantF), sends);
  Call("shader_set", RealArgs({-1}));
  // Handle -1 leaves no shader current, and the device's program goes back to 0.
  EXPECT_EQ(device()->GetProgram(), 0u);
  Recorder()->ClearCalls();
  Call("shader_set", RealArgs({-1}));
  // With no shader current, a second -1 does not even reach the device.
  EXPECT_EQ(Recorder()->Count(GfxCallKind::SetProgram), 0u);
}

TEST_F(Shaders, MatrixAndLightChangesReachTheCurrentShader) {
  AddShader("sh_reserved", kReservedVertex, kColourFragment);
  // Light 1, shining along (0, 0, -1), in red (0x0000FF, red being the lowest byte).
  Call("d3d_light_define_direction", RealArgs({1, 0, 0, -1, 0x0000FF}));
  Call("d3d_light_enable", RealArgs({1, 0}));
  Call("shader_set", RealArgs({0}));
  // Light 1 is defined but off: its colour is sent multiplied by 0.
  EXPECT_EQ(floats(true, 36 + 1), (std::vector<float>{0, 0, 0, 0}));
  // The direction is sent negated: a z of -1 arrives as 1.
  EXPECT_EQ(floats(true, 20 + 1)[2], 1.0f);  // the mirror points towards the light
  Call("d3d_light_enable", RealArgs({1, 1}));
  // The shader is dropped and set again, so that becoming current sends the light values anew, now
  // with light 1 on.
  Call("shader_set", RealArgs({-1}));
  Call("shader_set", RealArgs({0}));
  EXPECT_EQ(floats(true, 36 + 1)[0], 1.0f);
  // A new world matrix rewrites the matrix block of the current shader: world is registers 8 to 11.
  SMatrix moved;
  Matrix_BuildTranslation(&moved, 5, 6, 7);
  // Index 2 is the world matrix, whose rows take registers 2 x 4 = 8 to 11. The translation stands
  // in the last row, so it is register 11 that holds 5, 6, 7, 1. No new shader_set is needed for
  // it to arrive.
  GR_D3D_SetMatrix(2, moved);
  EXPECT_EQ(floats(true, 11), (std::vector<float>{5, 6, 7, 1}));
}

TEST_F(Shaders, SettersWriteWholeRegistersThatStayAcrossShaders) {
  CShader* s = AddShader("sh_reserved", kReservedVertex, kMaskFragment);
  AddShader("sh_other", kPassVertex, kTintFragment);
  Call("shader_set", RealArgs({0}));
  double tone = Call("shader_get_uniform", {Real(0), Text("_tone")}).real();
  // Turns the table handle into a register: the ambient colour has 44, tone 45 and _tone 46.
  int32_t toneRegister = uniform(s, static_cast<int32_t>(tone)).registerIndex;
  Call("shader_set_uniform_f", RealArgs({tone, 1}));
  // A single value still writes the whole register, with zeros for the components not given.
  EXPECT_EQ(floats(true, toneRegister), (std::vector<float>{1, 0, 0, 0}));
  // Six values send one register; three are too few.
  double blend = Call("shader_get_uniform", {Real(0), Text("blend")}).real();
  Call("shader_set_uniform_f_array", {Real(blend), realArray(6, 0.5)});
  int32_t blendRegister = uniform(s, static_cast<int32_t>(blend)).registerIndex;
  // 6 / 4 leaves one whole register; the last two values are dropped and the next register keeps
  // its zeros.
  EXPECT_EQ(floats(false, blendRegister), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(floats(false, blendRegister + 1), (std::vector<float>{0, 0, 0, 0}));
  Call("shader_set_uniform_f_array", {Real(blend), realArray(3, 1)});
  // 3 / 4 leaves no whole register, which is an error and not a write padded with zeros.
  EXPECT_EQ(TakeError().find("Illegal array count") != std::string::npos, true);
  // Forty values make two matrices: eight registers.
  Recorder()->ClearCalls();
  // Handle 0 is ks_Matrices. A matrix takes 16 values, so 40 / 16 gives two and the last eight are
  // ignored.
  Call("shader_set_uniform_matrix_array", {Real(0), realArray(40, 2)});
  std::vector<GfxCall> sent = Recorder()->Of(GfxCallKind::SetShaderConstantF);
  ASSERT_EQ(sent.size(), 1u);
  // The recorded field c is the number of registers, and both matrices go in one call.
  EXPECT_EQ(sent[0].c, 8u);
  // Another shader leaves the registers as they were written.
  Call("shader_set", RealArgs({1}));
  // The second shader declares ks_Matrices alone, so becoming current writes registers 0 to 19 at
  // most and leaves register 46 as it was.
  EXPECT_EQ(floats(true, toneRegister), (std::vector<float>{1, 0, 0, 0}));
  // Without a current shader the setters do nothing.
  Call("shader_reset", {});
  Recorder()->ClearCalls();
  // The handle comes from a shader that is no longer current; the call is dropped without an
  // error.
  Call("shader_set_uniform_f", RealArgs({tone, 5}));
  EXPECT_EQ(Recorder()->Count(GfxCallKind::SetShaderConstantF), 0u);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(Shaders, AProgramTextSharedByShadersIsCompiledOnce) {
  AddShader("sh_tint", kPassVertex, kTintFragment);
  AddShader("sh_mask", kPassVertex, kMaskFragment);
  AddShader("sh_tint_again", kPassVertex, kTintFragment);
  // Six program texts are given but only three differ: one vertex text and two fragment texts. The
  // exact count also needs the store to start empty, so no texts may remain from an earlier test.
  EXPECT_EQ(Shader_State().compiled.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Shader_Get(i)->hasError);
  EXPECT_EQ(Shader_Get(2)->d3d->pixel.text, Shader_Get(0)->d3d->pixel.text);
}

TEST_F(Shaders, TheBatchBindsItsTextureToTheBaseTextureSampler) {
  AddShader("sh_mask", kPassVertex, kMaskFragment);
  const char* shifted = "sampler2D other; sampler2D ks_BaseTexture : register(s2);"
                        "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(ks_BaseTexture, uv) + tex2D(other, uv); }";
  CShader* s = AddShader("sh_shifted", kPassVertex, shifted);
  ASSERT_FALSE(s->hasError) << s->errorText;
  // With no shader current the batch's texture goes to stage 0. Adding shaders does not change
  // that; setting one does.
  EXPECT_EQ(Shader_BaseTextureStage(), 0);
  Call("shader_set", RealArgs({1}));
  // The stage follows the register given to ks_BaseTexture, not its place among the samplers: it
  // is declared second but sits at s2.
  EXPECT_EQ(Shader_BaseTextureStage(), 2);
  AddShader("sh_plain", kPassVertex, kColourFragment);
  Call("shader_set", RealArgs({2}));
  // The fragment program has no ks_BaseTexture, so there is no stage for the batch's texture.
  EXPECT_EQ(Shader_BaseTextureStage(), -1);
  Call("shader_reset", {});
  EXPECT_EQ(Shader_BaseTextureStage(), 0);
}

TEST_F(Shaders, FailedShadersKeepTheirErrorAndAreFatalWhenMadeCurrent) {
  const char* texts[8] = {};
  SShaderBlob blobs[4];
  // Added directly with null texts for every target. Compiling it returns false yet sets no error,
  // so hasError alone does not tell whether a shader can be used.
  CShader* empty = Shader_Add("sh_empty", 0, texts, blobs, {});
  EXPECT_FALSE(Shader_Compile(empty));
  EXPECT_FALSE(empty->hasError);
  CShader* broken = AddShader("sh_broken", "float4 main(float4 p : POSITION) : POSITION { return q; }", kColourFragment);
  EXPECT_TRUE(broken->hasError);
  // 0 stands for the vertex program and 1 for the fragment program.
  EXPECT_EQ(broken->failedProgram, 0);
  EXPECT_NE(broken->errorText.find("q"), std::string::npos);
  // The broken shader is handle 1, since the empty one added first took 0.
  EXPECT_EQ(Call("shader_is_compiled", RealArgs({1})).real(), 0.0);
  // A vertex failure is only stored while compiling; it becomes fatal when the shader is made
  // current.
  Call("shader_set", RealArgs({1}));
  std::string shown = TakeError();
  EXPECT_NE(shown.find("FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_broken\n\n\n"), std::string::npos)
      << shown;
  // A fragment program that fails reports the fatal error at once.
  CShader* badFragment = AddShader("sh_badfrag", kPassVertex, "float4 main() : COLOR0 { return nope; }");
  EXPECT_EQ(badFragment->failedProgram, 1);
  // Read without a shader_set before it, unlike the vertex case above.
  EXPECT_NE(TakeError().find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_badfrag"), std::string::npos);
}

// The compiler itself stops on this text (it reads past a declaration cut short by a stray name);
// the compile runs in a program of its own, so the shader only fails.
TEST_F(Shaders, AProgramOnWhichTheCompilerStopsIsAFailedShader) {
  const char* stopping = "struct VS_OUT { float4 pos : POSITION; }; float4x3 m[5]h VS_OUT main(float4 p : POSITION) "
                         "{ VS_OUT o; o.pos = p; return o; }";
  CShader* s = AddShader("sh_stopping", stopping, kColourFragment);
  EXPECT_TRUE(s->hasError);
  EXPECT_EQ(s->failedProgram, 0);
  // The whole text is compared: when the compiling process dies, this fixed line is all the shader
  // has to report.
  EXPECT_EQ(s->errorText, "The shader compiler failed on this program.\n");
  // The next compile has to work as usual after the one that stopped.
  CShader* after = AddShader("sh_after", kPassVertex, kColourFragment);
  EXPECT_FALSE(after->hasError) << after->errorText;
  // Without the compiling program every compile fails, and says why.
  setenv("KESTRUN_SHADER_COMPILER", "/nonexistent/shadercompile", 1);
  // The vertex text must be one not used before. Texts already compiled are reused, so a known one
  // would succeed without starting the compiler at all.
  CShader* none = AddShader("sh_nocompiler", "float4 main(float4 p : POSITION) : POSITION { return p * 2; }",
                            kColourFragment);
  // The environment belongs to the whole process, so the variable is removed before the checks and
  // later compiles find the compiler again.
  unsetenv("KESTRUN_SHADER_COMPILER");
  EXPECT_TRUE(none->hasError);
  EXPECT_EQ(none->errorText, "The shader compiler could not be started.\n");
}

TEST_F(Shaders, AProgramThatCompilesWithWarningsOnlyIsAccepted) {
  // An attribute the compiler does not know draws a warning and nothing else.
  const char* warned = "float4 main(float4 col : COLOR0) : COLOR0 { [bogus] if (col.x > 2.0) col = 1; return col; }";
  GfxShaderCode code;
  std::string messages;
  // The compiler is called directly because its messages are needed here. Success is told by the
  // return value, so text in messages does not by itself mean a failure.
  EXPECT_TRUE(ShaderCompiler_Compile(GfxShaderStage::Pixel, warned, &code, &messages));
  EXPECT_NE(messages.find("WARNING"), std::string::npos) << messages;
  CShader* s = AddShader("sh_warned", kPassVertex, warned);
  EXPECT_FALSE(s->hasError) << s->errorText;
  EXPECT_EQ(Call("shader_is_compiled", RealArgs({0})).real(), 1.0);
  Call("shader_set", RealArgs({0}));
  EXPECT_EQ(TakeError(), "");
  // Goes past compiling: the pair was linked too, and its program is bound.
  EXPECT_NE(device()->GetProgram(), 0u);
}

TEST_F(Shaders, TheBuiltInsReportTheirArgumentErrors) {
  // One shader exists, so handle 0 is valid in the cases below and handle 3 is not.
  AddShader("sh_tint", kPassVertex, kTintFragment);
  struct Case {
    const char* name;
    std::vector<SValue> args;
    const char* message;
  };
  // Messages are expected as they stand, also where they carry another function's name:
  // shader_reset and shader_is_compiled both answer with shader_set's. A change of wording in a
  // built-in has to be made here too.
  const std::vector<Case> cases = {
      {"shader_set", {}, "shader_set: Illegal argument count"},
      {"shader_set", {Real(3)}, "Illegal shader handle"},
      {"shader_set", {Text("a")}, "Illegal argument type"},
      {"shader_reset", {Real(0)}, "shader_set: Illegal argument count"},
      {"shader_is_compiled", {}, "shader_set: Illegal argument count"},
      {"shader_get_uniform", {Real(0)}, "shader_get_uniform: Illegal argument count"},
      {"shader_get_uniform", {Real(0), Real(1)}, "Illegal argument type"},
      {"shader_get_sampler_index", {Real(0)}, "shader_get_sampler_index: Illegal argument count"},
      {"shader_set_uniform_i", {Real(0)}, "shader_set_uniform_i: Illegal argument count"},
      {"shader_set_uniform_f", {Real(0), Real(1), Real(2), Real(3), Real(4), Real(5)},
       "shader_set_uniform_f: Illegal argument count"},
      {"shader_set_uniform_f", {Real(0), Text("x")}, "Illegal argument type"},
      {"shader_set_uniform_f_array", {Real(0), Real(1)}, "Illegal argument type"},
      {"shader_set_uniform_matrix_array", {Real(0)}, "shader_set_uniform_matrix: Illegal argument count"},
      {"shaders_are_supported", {Real(1)}, "shaders_are_supported: Illegal argument count"},
      {"shader_enable_corner_id", {}, "draw_enable_corner_id: Illegal argument count"},
      {"shader_enable_corner_id", {Text("on")}, "draw_enable_corner_id: Illegal argument type"},
      {"texture_set_stage", {Real(0)}, "texture_set_stage: Illegal argument count"},
      {"texture_set_stage", {Real(0), Real(5)},
       "texture_set_stage: illegal texture provided, This looks like a sprite or background ID."},
      {"texture_get_texel_width", {Real(7)},
       "texture_get_texel_width: illegal texture provided, This looks like a sprite or background ID."},
      {"texture_get_texel_height", {Real(7)},
       "texture_get_texel_height: illegal texture provided, This looks like a sprite or background ID."},
  };
  for (const Case& c : cases) {
    Call(c.name, c.args);
    // Taken inside the loop, so that each message is matched with the call that caused it.
    std::string shown = TakeError();
    // Searches for a part of the text, because the error shown may have more around the message.
    EXPECT_NE(shown.find(c.message), std::string::npos) << c.name << ": " << shown;
  }
  EXPECT_EQ(Call("shaders_are_supported", {}).real(), 0.0);  // the memory device offers no shader model
  Call("shader_enable_corner_id", RealArgs({1}));
  EXPECT_TRUE(GR_Texture_GetCornerIds());
  // A real counts as true only above 0.5, so 0.5 itself turns the corner ids off.
  Call("shader_enable_corner_id", RealArgs({0.5}));
  EXPECT_FALSE(GR_Texture_GetCornerIds());
}

TEST_F(Shaders, TheShaderChunkIsReadInOrderAndADamagedOneRefused) {
  GameDescription g;
  ShaderDesc good;
  good.name = "sh_good";
  good.sources[4] = kPassVertex;
  good.sources[5] = kTintFragment;
  good.attributes = {"in_Position"};
  ShaderDesc elsewhere;
  elsewhere.name = "sh_elsewhere";
  elsewhere.sources[0] = "void main() {}";
  // An empty slot between two shaders shows whether the reader keeps its place in the list. The
  // third shader has a text only in slot 0, not in the pair 4 and 5 that is compiled here.
  g.shaders = {good, std::nullopt, elsewhere};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
  std::string text(bytes.begin(), bytes.end());
  // The chunk is found by its tag. The four bytes after the tag are its size, and its contents
  // start at tag + 8.
  size_t tag = text.find("SHDR");
  ASSERT_NE(tag, std::string::npos);
  uint32_t size;
  // Copied bytewise, since the position in the file need not be aligned for a uint32_t.
  std::memcpy(&size, bytes.data() + tag + 4, 4);
  auto chunk = static_cast<uint32_t>(tag + 8);
  ASSERT_TRUE(Shader_Load(bytes.data(), bytes.size(), chunk, size));
  // The empty slot holds no shader; the others take the next handles.
  ASSERT_EQ(Shader_Count(), 2);
  EXPECT_EQ(Shader_Get(0)->name, "sh_good");
  EXPECT_FALSE(Shader_Get(0)->hasError);
  EXPECT_EQ(Shader_Get(0)->attributes, (std::vector<std::string>{"in_Position"}));
  // Third in the file but handle 1, because the empty slot takes no handle.
  EXPECT_EQ(Shader_Get(1)->name, "sh_elsewhere");
  // A shader without texts for this target is still loaded under its name and marked as failed;
  // the load as a whole succeeds.
  EXPECT_EQ(Shader_Get(1)->errorText, "Invalid shader");
  EXPECT_EQ(Call("shader_is_compiled", RealArgs({1})).real(), 0.0);
  Shader_FreeAll();
  // An entry whose offset points past the end, or a name offset outside the data, is refused.
  std::vector<uint8_t> damaged = bytes;
  // Offsets in the chunk count from the start of the data, so eight beyond its size lies outside
  // whatever the entry holds.
  uint32_t past = static_cast<uint32_t>(bytes.size() + 8);
  // The table of entry offsets starts four bytes into the chunk; this overwrites the first one.
  std::memcpy(damaged.data() + chunk + 4, &past, 4);
  EXPECT_FALSE(Shader_Load(damaged.data(), damaged.size(), chunk, size));
  Shader_FreeAll();
  // Starts again from the good bytes, so that only the name offset is wrong this time.
  damaged = bytes;
  uint32_t first;
  std::memcpy(&first, bytes.data() + chunk + 4, 4);
  // The first four bytes of an entry are its name's offset.
  std::memcpy(damaged.data() + first, &past, 4);
  EXPECT_FALSE(Shader_Load(damaged.data(), damaged.size(), chunk, size));
  // A chunk of size 0 is accepted, unlike a damaged one.
  EXPECT_TRUE(Shader_Load(bytes.data(), bytes.size(), chunk, 0));
}

TEST_F(Shaders, TexelSizesComeFromTheWholeTexture) {
  std::vector<uint32_t> pixels(640 * 4, 0xFFFFFFFFu);
  int32_t wide = GR_Texture_CreateFromPixels(640, 4, pixels.data(), pixels.size() * 4);
  // The width of 640 is rounded up to the next power of two, 1024, and the texel is measured
  // against that. The height of 4 is a power of two already and stays.
  EXPECT_DOUBLE_EQ(Call("texture_get_texel_width", RealArgs({double(wide)})).real(), 1.0 / 1024);
  EXPECT_DOUBLE_EQ(Call("texture_get_texel_height", RealArgs({double(wide)})).real(), 1.0 / 4);
  EXPECT_DOUBLE_EQ(Call("texture_get_texel_width", RealArgs({-1})).real(), 1.0);
  // Neither -1 nor 5000 names a texture here, and both give 1.0 without an error. The argument
  // test's 7 is refused instead, as a likely sprite or background ID.
  EXPECT_DOUBLE_EQ(Call("texture_get_texel_width", RealArgs({5000})).real(), 1.0);
  Call("texture_set_stage", RealArgs({3, double(wide)}));
  EXPECT_NE(device()->GetTexture(3), 0u);
  Call("texture_set_stage", RealArgs({3, -1}));
  // Passing -1 as the texture empties the stage again.
  EXPECT_EQ(device()->GetTexture(3), 0u);
  EXPECT_EQ(TakeError(), "");
}

}  // namespace

// Shaders drawing on the headless OpenGL device, compared with reviewed golden images.
#include <vector>

#include "ShaderFixture.h"

namespace {

using namespace builtintest;
using namespace shadertest;

// Draws with shaders through the script built-ins and the texture functions, then compares the
// picture with a stored image by name. Each test adds its shader first, so script calls reach it
// as handle 0, and the fixture frees all shaders afterwards. The pending error is read before the
// picture is compared, and an empty string is the expected answer from both. The linking test
// needs no picture and checks the error text instead.
class ShaderPictures : public ShaderTest<false> {
 protected:
  // A 16 x 16 texture of four coloured quarters, white at the top left.
  int32_t quarters() {
    // Pixels are 0xAARRGGBB, row by row from the top: 0xFFFF0000 is opaque red, so the top right
    // is red, the bottom left blue and the bottom right green.
    std::vector<uint32_t> p(16 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        p[y * 16 + x] = x < 8 ? (y < 8 ? 0xFFFFFFFFu : 0xFF0000FFu) : (y < 8 ? 0xFFFF0000u : 0xFF00FF00u);
    // The size is passed in bytes: 256 pixels of 4 bytes make 1024.
    return GR_Texture_CreateFromPixels(16, 16, p.data(), p.size() * 4);
  }
  // A mask whose left half is red and right half black.
  int32_t leftMask() {
    std::vector<uint32_t> p(16 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) p[y * 16 + x] = x < 8 ? 0xFFFF0000u : 0xFF000000u;
    return GR_Texture_CreateFromPixels(16, 16, p.data(), p.size() * 4);
  }
};

TEST_F(ShaderPictures, ATintingShaderBesideTheSameTextureUnshaded) {
  CShader* tint = AddShader("sh_tint", kPassVertex, kTintFragment);
  ASSERT_FALSE(tint->hasError) << tint->errorText;
  Graphics::Clear(0x402020, 1.0f, 0, 1);
  int32_t texture = quarters();
  GR_Texture_Draw(texture, 8, 16);
  Call("shader_set", RealArgs({0}));
  // White (1, 1, 1) comes out as (1, 0.5, 0) here, and the blue quarter as black, while the copy
  // at x = 8 keeps its colours.
  GR_Texture_Draw(texture, 40, 16);
  Call("shader_reset", {});
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(golden("shaders_tint"), "");
}

TEST_F(ShaderPictures, AUniformAndASecondSamplerMixTheTexture) {
  CShader* masked = AddShader("sh_mask", kPassVertex, kMaskFragment);
  ASSERT_FALSE(masked->hasError) << masked->errorText;
  Graphics::Clear(0x402020, 1.0f, 0, 1);
  int32_t texture = quarters();
  int32_t mask = leftMask();
  GR_Texture_Draw(texture, 8, 16);
  Call("shader_set", RealArgs({0}));
  // The setters take this handle, not the name, and act on the current shader, so shader_set has
  // to come first.
  double blend = Call("shader_get_uniform", {Real(0), Text("blend")}).real();
  EXPECT_EQ(Call("shader_get_sampler_index", {Real(0), Text("mask")}).real(), 1.0);
  // Yellow. Where the mask's red is 1 the lerp gives this colour alone; where it is 0 the texture
  // shows unchanged.
  Call("shader_set_uniform_f", RealArgs({blend, 1.0, 1.0, 0.0, 1.0}));
  // Stage 1 is the register the fragment text gives to "mask", as the sampler lookup above
  // confirms.
  Call("texture_set_stage", RealArgs({1, double(mask)}));
  GR_Texture_Draw(texture, 40, 16);
  Call("shader_reset", {});
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(golden("shaders_uniform_and_sampler"), "");
}

// The stages compile alone but cannot be linked: the varying's types differ.
TEST_F(ShaderPictures, APairTheDeviceCannotLinkIsAFailedShader) {
  const char* vertex = R"(
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VS_OUT main(float4 pos : POSITION) { VS_OUT o; o.pos = pos; o.uv = pos.xy; return o; })";
  const char* fragment = "float4 main(float4 uv : TEXCOORD0) : COLOR0 { return uv; }";
  CShader* s = AddShader("sh_unlinked", vertex, fragment);
  EXPECT_TRUE(s->hasError);
  EXPECT_EQ(s->d3d, nullptr);
  // rfind with position 0 matches only at the start, so the text must begin with this line;
  // whatever follows it is left open.
  EXPECT_EQ(s->errorText.rfind("Failed to create the shader program\n", 0), 0u) << s->errorText;
  EXPECT_EQ(Call("shader_is_compiled", RealArgs({0})).real(), 0.0);
  Call("shader_set", RealArgs({0}));
  // A link failure belongs to neither stage alone, but making the shader current reports it under
  // the vertex heading.
  EXPECT_NE(TakeError().find("FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_unlinked"), std::string::npos);
}

TEST_F(ShaderPictures, AVertexFormatsCustomElementFeedsTheVertexProgram) {
  // The custom element is the format's first texture-coordinate usage: TEXCOORD0, one float.
  const char* shadeVertex = R"(
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
float4x4 ks_Matrices[5];
VS_OUT main(float4 pos : POSITION, float4 col : COLOR0, float shade : TEXCOORD0) {
  VS_OUT o;
  o.pos = mul(ks_Matrices[4], pos);
  o.col = float4(col.rgb * shade, 1.0);
  return o;
})";
  CShader* s = AddShader("sh_shade", shadeVertex, "float4 main(float4 col : COLOR0) : COLOR0 { return col; }");
  ASSERT_FALSE(s->hasError) << s->errorText;
  Graphics::Clear(0x000000, 1.0f, 0, 1);
  Call("vertex_format_begin", {});
  Call("vertex_format_add_position", {});
  Call("vertex_format_add_colour", {});
  Call("vertex_format_add_custom", RealArgs({1, 4}));
  double format = Call("vertex_format_end", {}).real();
  double buffer = Call("vertex_create_buffer", {}).real();
  Call("vertex_begin", RealArgs({buffer, format}));
  // Two triangles of a quad, bright on the left, a quarter on the right.
  const double corners[6][3] = {{8, 8, 1}, {56, 8, 0.25}, {8, 40, 1}, {56, 8, 0.25}, {56, 40, 0.25}, {8, 40, 1}};
  for (const auto& c : corners) {
    // The three calls follow the order in which the format was declared: position, colour, custom
    // float.
    Call("vertex_position", RealArgs({buffer, c[0], c[1]}));
    // The lowest byte is red, so 0x00FFFF is yellow. Multiplied by the shade it stays full yellow
    // at x = 8 and falls to a quarter at x = 56.
    Call("vertex_colour", RealArgs({buffer, 0x00FFFF, 1}));
    Call("vertex_float1", RealArgs({buffer, c[2]}));
  }
  Call("vertex_end", RealArgs({buffer}));
  Call("shader_set", RealArgs({0}));
  // The six vertices go as a triangle list (4) without a texture (-1); the fragment program
  // samples none.
  Call("vertex_submit", RealArgs({buffer, 4, -1}));
  Call("shader_reset", {});
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(golden("shaders_vertex_format_custom"), "");
}

}  // namespace

// Shared set-up of the shader tests: the 3-D fixture's devices with the shader built-ins registered,
// HLSL texts of the classic shader model, and shaders added and compiled in memory.
#pragma once
#include <string>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/render/Graphics_API/Shader.h"
#include "builtins/draw3d/Draw3DFixture.h"

namespace shadertest {

// Transforms by world x view x projection and passes the colour and texture coordinates on.
inline const char* kPassVertex = R"(
struct VS_IN { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
float4x4 ks_Matrices[5];
VS_OUT main(VS_IN i) {
  VS_OUT o;
  o.pos = mul(ks_Matrices[4], i.pos);
  o.col = i.col;
  o.uv = i.uv;
  return o;
}
)";

// Keeps red, halves green and drops blue.
inline const char* kTintFragment = R"(
sampler2D ks_BaseTexture;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
  float4 c = tex2D(ks_BaseTexture, uv) * col;
  return float4(c.r, c.g * 0.5, 0.0, c.a);
}
)";

// Mixes the drawn texture towards the colour "blend" where the mask on sampler 1 is red.
inline const char* kMaskFragment = R"(
sampler2D ks_BaseTexture;
sampler2D mask : register(s1);
float4 blend;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
  float4 a = tex2D(ks_BaseTexture, uv) * col;
  float4 m = tex2D(mask, uv);
  return lerp(a, blend, m.r);
}
)";

// Adds a shader of an HLSL pair (the other targets' texts empty) and compiles it.
inline CShader* AddShader(const char* name, const char* vertex, const char* fragment) {
  const char* texts[8] = {nullptr, nullptr, nullptr, nullptr, vertex, fragment, nullptr, nullptr};
  SShaderBlob blobs[4];
  CShader* s = Shader_Add(name, 0, texts, blobs, {"in_Position", "in_Colour", "in_TextureCoord"});
  Shader_Compile(s);
  return s;
}

template <bool Recording>
class ShaderTest : public draw3dtest::Draw3D {
 protected:
  ShaderTest() : Draw3D(Recording) {}
  void SetUp() override {
    InitShaderFunctions();
    Draw3D::SetUp();
  }
  void TearDown() override {
    Shader_FreeAll();
    Draw3D::TearDown();
  }
};

}  // namespace shadertest

// Shaders: the data file's shader programs, compiled from their HLSL pair at load, with the uniform
// table each gives, the wanted and the current shader, and the uniform setters. While a shader is
// current the device draws with it; its reserved uniforms get the transform matrices, the lights and
// the ambient colour whenever it becomes current, and the batch binds the drawn texture to its
// base-texture sampler. A handle is a shader's position in the table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"

// One entry of a shader's uniform table, vertex constants first.
struct SShaderUniform {
  std::string name;
  int32_t handle = 0;        // the constant's position in its stage's table
  bool vertexStage = false;  // a constant of the vertex program (else of the fragment program)
  uint32_t registerSet = GfxRegisterSet::Float4;
  int32_t registerIndex = 0, registerCount = 0;
  uint32_t cls = 0, type = 0, bytes = 0, columns = 0, elements = 0;
};

// The compiled part of a shader: the device program (0 while there is no device), both stages'
// compiled code and the uniform table.
struct CShaderD3D {
  GfxProgram program = 0;
  GfxShaderCode vertex, pixel;
  std::vector<SShaderUniform> uniforms;
  // Releases the program and forgets the code and the table.
  void Release();
};

struct SShaderBlob {
  uint32_t offset = 0, size = 0;
};

struct CShader {
  int32_t index = 0;
  std::string name;
  uint32_t kind = 0;
  const char* sources[8] = {};  // vertex then fragment text of four targets; [4] and [5] are HLSL
  SShaderBlob blobs[4];
  bool hasError = false;
  std::string errorText;
  int32_t failedProgram = 0;  // 0 vertex, 1 fragment
  std::vector<std::string> attributes;
  CShaderD3D* d3d = nullptr;
  // The reserved names' lookups (-1 where the shader does not declare them).
  int32_t baseTextureRegister = -1;
  int32_t matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1, ambientColour = -1,
          lightingEnabled = -1;
};

// Reads the "SHDR" chunk; false when it is damaged (every offset and text is checked).
bool Shader_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize);
CShader* Shader_Add(const char* name, uint32_t kind, const char* const texts[8], const SShaderBlob blobs[4],
                    const std::vector<std::string>& attributes);
bool Shader_Compile(CShader* shader);
void Shader_BuildUniformTable(CShader* shader);
int32_t Shader_FindUniform(const CShader* shader, const char* name);
int32_t Shader_FindSampler(const CShader* shader, const char* name);

int32_t Shader_Count();
CShader* Shader_Get(int32_t handle);
// Frees every shader and forgets the wanted and current ones (shut-down, tests).
void Shader_FreeAll();

void Shader_SetWanted(CShader* shader);
CShader* Shader_GetCurrent();
// True while the wanted shader differs from the current one.
bool Shader_ChangePending();
void Shader_Apply();
void Shader_SetCurrent(CShader* shader);
// Rewrites the matrix constants of the current shader from the five matrices.
void Shader_UpdateMatrices();
// The stage the batch binds its texture to: 0 without a shader, else the base-texture register (-1: none).
int32_t Shader_BaseTextureStage();

// Uniform setters on the current shader; false without one, without its compiled part, or for an
// index outside the table.
bool Shader_SetUniformB(int32_t index, int32_t n, const double values[4]);
bool Shader_SetUniformI(int32_t index, int32_t n, const double values[4]);
bool Shader_SetUniformF(int32_t index, int32_t n, const double values[4]);
bool Shader_SetUniformIArray(int32_t index, int32_t registers, const int32_t* values);
bool Shader_SetUniformFArray(int32_t index, int32_t registers, const float* values);
bool Shader_SetUniformMatrix(int32_t index, int32_t n, const float* matrices);

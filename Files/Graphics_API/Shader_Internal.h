// What the shader files share: the one shader state.
#pragma once
#include <vector>

#include "Files/Graphics_API/Shader.h"

struct SShaderState {
  std::vector<CShader*> shaders;
  CShader* wanted = nullptr;
  CShader* current = nullptr;
  bool differs = false;
  int32_t baseTextureStage = 0;
};

SShaderState& Shader_State();

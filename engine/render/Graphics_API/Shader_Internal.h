// What the shader files share: the one shader state.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Graphics_API/Shader.h"

// One compiled stage: the compiler's answer for one program text.
struct SCompiledStage {
  bool ok = false;
  std::string messages;
  GfxShaderCode code;
};

struct SShaderState {
  std::vector<CShader*> shaders;
  CShader* wanted = nullptr;
  CShader* current = nullptr;
  bool differs = false;
  int32_t baseTextureStage = 0;
  // Compiled texts by stage and program text: games share programs between their shaders.
  std::map<std::pair<int, std::string>, SCompiledStage> compiled;
};

SShaderState& Shader_State();

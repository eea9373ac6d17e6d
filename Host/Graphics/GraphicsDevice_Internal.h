// What the device implementations share: the states a fresh device starts with, and small helpers.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"

// Fills the render, sampler and texture-stage states with the values of a fresh device.
void Gfx_DefaultStates(uint32_t renderStates[GfxRS::Count], uint32_t samplers[8][GfxSamp::Count],
                       uint32_t stages[8][GfxTss::Count]);
void Gfx_Identity(float m[16]);

// The fixed-function extras every device keeps the same way: vertex declarations (validated), the 8
// lights with their switches, and the material.
struct GfxFixedState {
  std::unordered_map<GfxDeclaration, std::vector<GfxVertexElement>> declarations;
  GfxDeclaration nextDeclaration = 1;
  GfxDeclaration current = 0;
  GfxLight lights[kGfxLights];
  bool enabled[kGfxLights] = {};
  GfxMaterial material;

  GfxDeclaration Create(const GfxVertexElement* elements);
  void Release(GfxDeclaration declaration);
  // The elements of the current declaration, or null.
  const std::vector<GfxVertexElement>* Current() const;
};

// The shader state every device keeps the same way: the register files of both stages and the set
// program. `generation` grows with every write, so a device can tell when to feed the uniforms again.
struct GfxShaderRegisters {
  float f[2][kGfxFloatRegisters][4] = {};
  int32_t i[2][kGfxIntRegisters][4] = {};
  int32_t b[2][kGfxBoolRegisters] = {};
  uint64_t generation = 1;

  bool SetF(GfxShaderStage stage, uint32_t start, const float* values, uint32_t count);
  bool SetI(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count);
  bool SetB(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count);
  bool GetF(GfxShaderStage stage, uint32_t index, float values[4]) const;
  bool GetI(GfxShaderStage stage, uint32_t index, int32_t values[4]) const;
  bool GetB(GfxShaderStage stage, uint32_t index, int32_t* value) const;
};

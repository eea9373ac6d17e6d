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

// The fixed-function lighting of the OpenGL device for lights that have a range. OpenGL's own lights have
// none, so while a point light is on, lit draws go through a vertex program that does what the
// fixed-function pipe does (the same lights, material and colour tracking, read from OpenGL's state)
// and drops a point light's share at every vertex farther from it than its range. The fragment stage
// stays fixed-function (texture stages, fog). Used only by the OpenGL device (GraphicsDevice_GL*).
#pragma once
#include <cstdint>

#include "Host/Graphics/GraphicsDevice_Internal.h"

class GlRangedLighting {
 public:
  GlRangedLighting() = default;
  GlRangedLighting(const GlRangedLighting&) = delete;
  GlRangedLighting& operator=(const GlRangedLighting&) = delete;
  ~GlRangedLighting();

  // Whether lit draws need the program: some enabled light is a point or spot light.
  static bool Needed(const GfxFixedState& fixed);
  // Makes the program current for one draw, its ranges from the lights; colourMaterial: the vertex
  // colour stands for the diffuse material. False (nothing changed) when the program cannot be built.
  bool Begin(const GfxFixedState& fixed, bool colourMaterial);
  // Back to the fixed-function pipe.
  void End();

 private:
  bool build();

  uint32_t program_ = 0;
  bool failed_ = false;
  int32_t rangeLocation_ = -1, onLocation_ = -1, colourMaterialLocation_ = -1;
};

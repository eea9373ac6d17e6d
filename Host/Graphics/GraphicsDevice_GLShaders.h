// The shader programs of the OpenGL device: linking a compiled pair, feeding its uniforms from the
// register files, and pointing its inputs at the vertices of a draw. Used only by the OpenGL device (GraphicsDevice_GL*).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Host/Graphics/GraphicsDevice_Internal.h"

struct GlProgramRecord;

class GlPrograms {
 public:
  GlPrograms() = default;
  GlPrograms(const GlPrograms&) = delete;
  GlPrograms& operator=(const GlPrograms&) = delete;
  ~GlPrograms();

  // Links the pair under the handle; false with the compiler's or linker's text in log.
  bool Create(GfxProgram handle, const GfxShaderCode& vertex, const GfxShaderCode& pixel, std::string* log);
  void Release(GfxProgram handle);
  bool Has(GfxProgram handle) const { return programs_.count(handle) != 0; }
  // Makes the program current for one draw: its uniforms from the registers (when they changed), the
  // device's clip adjustment (x and y shift in clip units), and its inputs from the vertex layout.
  bool Begin(GfxProgram handle, const GfxShaderRegisters& registers, float shiftX, float shiftY,
             const std::vector<GfxVertexElement>& layout, const uint8_t* base, uint32_t stride);
  // Leaves the fixed-function pipe as it was: no program and no generic attribute arrays.
  void End();

 private:
  std::unordered_map<GfxProgram, GlProgramRecord*> programs_;
  std::vector<uint32_t> enabled_;
};

// The elements of an FVF layout, as a declaration would give them.
std::vector<GfxVertexElement> Gfx_FvfElements(uint32_t fvf);

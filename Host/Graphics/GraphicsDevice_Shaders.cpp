// The shader register files every device keeps: writes and reads of whole registers, bounds-checked.
#include <cstring>

#include "Host/Graphics/GraphicsDevice_Internal.h"

namespace {

// Compares with size - start because start + count could wrap: start 4 with count 0xFFFFFFFF would
// add up to 3 and seem to fit. A start equal to size passes only with count 0.
bool fits(uint32_t start, uint32_t count, uint32_t size) { return start <= size && count <= size - start; }
uint32_t at(GfxShaderStage stage) { return stage == GfxShaderStage::Pixel ? 1 : 0; }

}  // namespace

// start and count are in whole registers of four floats. A refused write changes neither the
// registers nor generation.
bool GfxShaderRegisters::SetF(GfxShaderStage stage, uint32_t start, const float* values, uint32_t count) {
  if (!values || !fits(start, count, kGfxFloatRegisters)) return false;
  std::memcpy(f[at(stage)][start], values, sizeof(float) * 4 * count);
  // Grows even when the values are the same or count is 0, which makes GlPrograms::Begin send the
  // uniforms again.
  ++generation;
  return true;
}

bool GfxShaderRegisters::SetI(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count) {
  if (!values || !fits(start, count, kGfxIntRegisters)) return false;
  std::memcpy(i[at(stage)][start], values, sizeof(int32_t) * 4 * count);
  ++generation;
  return true;
}

bool GfxShaderRegisters::SetB(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count) {
  if (!values || !fits(start, count, kGfxBoolRegisters)) return false;
  // Stored as 0 or 1, so a value of 7 reads back as 1.
  for (uint32_t k = 0; k < count; ++k) b[at(stage)][start + k] = values[k] != 0 ? 1 : 0;
  ++generation;
  return true;
}

bool GfxShaderRegisters::GetF(GfxShaderStage stage, uint32_t index, float values[4]) const {
  if (index >= kGfxFloatRegisters) return false;
  std::memcpy(values, f[at(stage)][index], sizeof(float) * 4);
  return true;
}

bool GfxShaderRegisters::GetI(GfxShaderStage stage, uint32_t index, int32_t values[4]) const {
  if (index >= kGfxIntRegisters) return false;
  std::memcpy(values, i[at(stage)][index], sizeof(int32_t) * 4);
  return true;
}

// On false, *value is left as it was.
bool GfxShaderRegisters::GetB(GfxShaderStage stage, uint32_t index, int32_t* value) const {
  if (index >= kGfxBoolRegisters || !value) return false;
  *value = b[at(stage)][index];
  return true;
}

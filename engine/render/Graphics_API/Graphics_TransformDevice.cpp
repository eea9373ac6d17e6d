// The device side of the matrices: the batch is flushed before a change, the matrix goes to the device's
// transform, and what depends on it (fog range, shader constants) follows; the device places the
// lights with the view at each draw.
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Shader.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Transform_Internal.h"

namespace TransformDevice {

bool Present() { return GR_D3D_GetDevice() != nullptr; }

void FlushBatch() {
  if (Present()) GR_Batch_Flush();
}

void SendMatrix(int32_t which, const SMatrix& m) {
  static const GfxTransform kKinds[GR_MATRIX_KINDS] = {GfxTransform::View, GfxTransform::Projection,
                                                       GfxTransform::World};
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d || which < 0 || which >= GR_MATRIX_KINDS) return;
  d->SetTransform(kKinds[which], &m.m[0][0]);
}

bool ViewportSize(float* width, float* height) {
  int x, y, w, h;
  GR_D3D_GetViewport(&x, &y, &w, &h);
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
  return w > 0 && h > 0;
}

void MatrixChanged(int32_t which) {
  if (which == GR_MATRIX_PROJECTION) GR_D3D_ApplyFogRange();
  Shader_UpdateMatrices();
}

void SetPerspective(bool on) { GR_D3D_SetPerspective(on); }
void SetHidden(bool on) { GR_D3D_SetHidden(on); }

}  // namespace TransformDevice

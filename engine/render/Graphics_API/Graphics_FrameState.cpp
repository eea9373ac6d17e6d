/*
 * Brackets the frame's own drawing: one call copies the scripts' 3-D state and goes to plain 2-D,
 * the other puts the copy back. The copy belongs to the caller, so the two calls must pair up.
 */
#include "engine/render/Graphics_API/Graphics_FrameState.h"

#include <cstring>

#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"

SScript3DState GR_D3D_SetAside3DState() {
  SScript3DState saved;
  // Queued vertices belong to the state still set, so they are drawn before it changes.
  GR_Batch_Flush();
  saved.mode3D = GR_D3D_Get3DMode();
  saved.depth = GR_Draw_GetDepth();
  for (int32_t i = 0; i < GR_MATRIX_KINDS; ++i) saved.matrices[i] = GR_D3D_GetMatrix(i);
  saved.record = GR_D3D_GetProjectionRecord();
  GR_D3D_Set3DModeFlag(false);
  GR_Draw_SetDepth(0.0f);
  GR_D3D_Suspend3DRenderStates();
  SMatrix identity;
  Matrix_BuildIdentity(&identity);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, identity);
  return saved;
}

void GR_D3D_GiveBack3DState(const SScript3DState& saved) {
  GR_Batch_Flush();
  GR_D3D_Set3DModeFlag(saved.mode3D);
  GR_Draw_SetDepth(saved.depth);
  GR_D3D_SetProjectionRecord(saved.record.zNear, saved.record.zFar, saved.record.orthographic);
  for (int32_t i = 0; i < GR_MATRIX_KINDS; ++i) {
    // A matrix that is byte for byte the same is not set again.
    SMatrix now = GR_D3D_GetMatrix(i);
    if (std::memcmp(&now, &saved.matrices[i], sizeof now) != 0) GR_D3D_SetMatrix(i, saved.matrices[i]);
  }
  GR_D3D_Resume3DRenderStates();
}

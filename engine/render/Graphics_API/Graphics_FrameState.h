// The 3-D state that scripts set up and keep from frame to frame (the 3-D mode switch, depth test and
// writes, lighting, fog, culling, the drawing depth, the matrices and the projection record), set aside
// while the frame draws on its own (the window clears, the application surface's copy, the post-draw and
// GUI passes, the cursor, the debug overlay) and given back afterwards. Main thread only.
#pragma once
#include <cstdint>

#include "engine/render/Graphics_API/Graphics_Matrix.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"

struct SScript3DState {
  bool mode3D = false;
  float depth = 0.0f;
  SMatrix matrices[GR_MATRIX_KINDS] = {};
  SProjectionRecord record{1.0f, 32000.0f, true};
};

// Saves the state and switches to plain 2-D drawing: the 3-D mode flag off (the settings under it are
// kept), depth test and writes, lighting, fog and culling off, the world matrix the identity, the
// drawing depth 0. The caller sets its own viewport and projection.
SScript3DState GR_D3D_SetAside3DState();
// Puts back the saved flag, drawing depth, matrices and projection record, and the render states as the
// 3-D settings ask for them now (a setting changed in between stands).
void GR_D3D_GiveBack3DState(const SScript3DState& saved);

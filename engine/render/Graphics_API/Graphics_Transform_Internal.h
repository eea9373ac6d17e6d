// What the transform module asks of the device, the batch and the render-state cache. One file holds
// these calls so that the matrices reach the device through a single seam.
#pragma once
#include <cstdint>

#include "engine/render/Graphics_API/Graphics_Matrix.h"

namespace TransformDevice {

// True while a device exists; without one nothing is flushed or sent.
bool Present();
// Draws the open batch before a matrix or mode change.
void FlushBatch();
// Hands matrix kind which to the device as it should draw with it.
void SendMatrix(int32_t which, const SMatrix& m);
// The current viewport's width and height in pixels; false when there is none.
bool ViewportSize(float* width, float* height);
// What follows a matrix change: the lights after the view, the fog range after the projection, and the
// active shader's matrix constants.
void MatrixChanged(int32_t which);
// 3-D mode passed on to the perspective switch and the hidden-surface switch.
void SetPerspective(bool on);
void SetHidden(bool on);

}  // namespace TransformDevice

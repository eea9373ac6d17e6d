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

class CInstance;
struct SValue;

// The built-ins of the transform module (Graphics_TransformFunctions.cpp).
void F_D3dSetProjection(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dSetProjectionExt(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dSetProjectionOrtho(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dSetProjectionPerspective(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformSetIdentity(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformSetTranslation(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformSetScaling(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformSetRotationX(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformSetRotationY(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformSetRotationZ(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformSetRotationAxis(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformAddTranslation(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformAddScaling(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformAddRotationX(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformAddRotationY(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformAddRotationZ(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformAddRotationAxis(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformStackClear(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformStackEmpty(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformStackPush(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformStackPop(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformStackTop(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformStackDiscard(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_D3dTransformVertex(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_MatrixGet(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_MatrixSet(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_MatrixBuild(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_MatrixMultiply(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_FrustumBuild(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_FrustumTestSphere(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);

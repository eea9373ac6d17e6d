// The device matrices (view, projection, world) and everything built on them: the world-transform
// operations and the world-transform stack of the d3d_transform_* built-ins, the projection set-ups of
// scripts, the 3-D mode switch and the drawing depth, the projection record that the fog range reads,
// the no-culling flag of sprite drawing, and the view frustum with its sphere test. All state lives for
// the whole run; main thread only.
#pragma once
#include <cstdint>

#include "engine/render/Graphics_API/Graphics_Matrix.h"

// Matrix kinds, as the scripts and the device number them.
inline constexpr int32_t GR_MATRIX_VIEW = 0;
inline constexpr int32_t GR_MATRIX_PROJECTION = 1;
inline constexpr int32_t GR_MATRIX_WORLD = 2;
inline constexpr int32_t GR_MATRIX_KINDS = 3;

// The transform stack holds 51 matrices (indices 0 to 50).
inline constexpr int32_t GR_TRANSFORM_STACK_SIZE = 51;

// A copy of matrix kind which (0 view, 1 projection, 2 world) as it was last set; identity outside 0..2.
SMatrix GR_D3D_GetMatrix(int32_t which);
// Sets matrix kind which (others are ignored): flushes the open batch, keeps m exactly as given, updates
// world x view and world x view x projection, and sends the matrix to the device. The half-pixel shift
// of the projection is applied only to the copy that the device gets, so reading the projection back
// and setting it again changes nothing.
void GR_D3D_SetMatrix(int32_t which, const SMatrix& m);
// The five matrices in the order view, projection, world, world x view, world x view x projection (the
// shader constants' block); the projection here is the one the device got.
const SMatrix* GR_D3D_GetMatrixBlock();

// The half-pixel flag (on at start): while it is on, the projection the device gets is moved half a
// pixel left and up. The primitive pixel offsets that two-dimensional drawing adds are 1.0.
void GR_D3D_SetHalfPixel(bool on);
bool GR_D3D_GetHalfPixel();
float GR_D3D_GetPixelOffsetX();
float GR_D3D_GetPixelOffsetY();

// The projection record read by the fog range: near (1 at start), far (32000) and orthographic (on).
struct SProjectionRecord {
  float zNear;
  float zFar;
  bool orthographic;
};
SProjectionRecord GR_D3D_GetProjectionRecord();
void GR_D3D_SetProjectionRecord(float zNear, float zFar, bool orthographic);

// While on, sprites are not culled against the view rectangle (off at start).
bool GR_D3D_GetNoCulling();
void GR_D3D_SetNoCulling(bool on);

// Switches 3-D mode (off at start); a change flushes the batch and is passed on to the perspective and
// hidden-surface switches. Gives true.
bool GR_D3D_Set3DMode(bool on);
bool GR_D3D_Get3DMode();
// The 3-D mode flag alone, without the switch's flush and settings (the frame's own 2-D passes).
void GR_D3D_Set3DModeFlag(bool on);
// The z of two-dimensional drawing: 0 while 3-D mode is off, else z clamped to -16000..16000.
void GR_Draw_SetDepth(float z);
float GR_Draw_GetDepth();

// Script projections. Each of the last three sets the view, writes the projection record, sets the
// projection and then the no-culling flag.
void GR_D3D_SetProjection3D(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp,
                            float yUp, float zUp);
void GR_D3D_SetProjectionExt(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp,
                             float yUp, float zUp, float angle, float aspect, float zNear, float zFar);
void GR_D3D_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void GR_D3D_SetProjectionPerspective(float x, float y, float width, float height, float angle);

// World := the new matrix (set) or world x the new matrix (add: it acts after what the world holds).
void GR_D3D_TransformSetIdentity();
void GR_D3D_TransformSetTranslation(float x, float y, float z);
void GR_D3D_TransformSetScaling(float xs, float ys, float zs);
void GR_D3D_TransformSetRotationX(float degrees);
void GR_D3D_TransformSetRotationY(float degrees);
void GR_D3D_TransformSetRotationZ(float degrees);
void GR_D3D_TransformSetRotationAxis(float xa, float ya, float za, float degrees);
void GR_D3D_TransformAddTranslation(float x, float y, float z);
void GR_D3D_TransformAddScaling(float xs, float ys, float zs);
void GR_D3D_TransformAddRotationX(float degrees);
void GR_D3D_TransformAddRotationY(float degrees);
void GR_D3D_TransformAddRotationZ(float degrees);
void GR_D3D_TransformAddRotationAxis(float xa, float ya, float za, float degrees);

// The world-transform stack. Push is refused on a full stack; pop, top and discard on an empty one.
void GR_D3D_TransformStackClear();
bool GR_D3D_TransformStackEmpty();
bool GR_D3D_TransformStackPush();
bool GR_D3D_TransformStackPop();
bool GR_D3D_TransformStackTop();
bool GR_D3D_TransformStackDiscard();
// The point through the current world matrix, in place.
void GR_D3D_TransformVertex(float* x, float* y, float* z);

// Builds the frustum planes from view x projection (the world is not included).
void GR_D3D_BuildFrustum();
// True when the sphere is inside or touches the last built frustum (always before any build).
bool GR_D3D_FrustumTestSphere(float x, float y, float z, float radius);

// Puts every matrix, flag, the stack and the frustum back to their state at start (tests and restart).
void GR_Transform_Reset();

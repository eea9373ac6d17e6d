/*
 * Keeps the view, projection and world matrices in one static state and derives from them the
 * block of matrices and products that shaders read. Script projections and world operations build
 * a matrix and hand it to GR_D3D_SetMatrix, which flushes the batch, stores the matrix, recomputes
 * the products and passes the result to TransformDevice. The transform stack copies the world
 * matrix out and puts it back by the same route. The frustum is a snapshot, taken only when
 * GR_D3D_BuildFrustum runs.
 */
#include "engine/render/Graphics_API/Graphics_Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Graphics_API/Graphics_Transform_Internal.h"

namespace {

// The first three slots must keep the numbers of the GR_MATRIX_ kinds, because GR_D3D_SetMatrix
// uses the kind directly as an index into the block.
enum BlockSlot { kView, kProjection, kWorld, kWorldView, kWorldViewProjection, kBlockSize };

struct TransformState {
  SMatrix matrices[GR_MATRIX_KINDS];  // as last set, the projection without the half-pixel shift
  SMatrix block[kBlockSize];          // as the device got them, with the two products
  bool halfPixel = true;
  float pixelOffsetX = 1.0f;
  float pixelOffsetY = 1.0f;
  SProjectionRecord projection{1.0f, 32000.0f, true};
  bool noCulling = false;
  bool mode3D = false;
  float depth = 0.0f;
  SMatrix stack[GR_TRANSFORM_STACK_SIZE];
  // Index of the top entry, not a count: -1 is empty and 50 is full.
  int32_t stackTop = -1;
  SPlane frustum[kFrustumPlaneCount] = {};

  TransformState() {
    for (SMatrix& m : matrices) Matrix_BuildIdentity(&m);
    for (SMatrix& m : block) Matrix_BuildIdentity(&m);
    std::memset(stack, 0, sizeof stack);
  }
};

// Built on first use, so a call made during static initialisation already finds identity matrices.
TransformState& state() {
  static TransformState s;
  return s;
}

// The projection as the device gets it: moved half a pixel left and up while the half-pixel flag is on
// (nothing moves without a viewport to measure the pixel by).
SMatrix sentProjection(const TransformState& s) {
  SMatrix m = s.matrices[GR_MATRIX_PROJECTION];
  float width = 0.0f, height = 0.0f;
  if (s.halfPixel && TransformDevice::ViewportSize(&width, &height) && width > 0.0f && height > 0.0f) {
    // Clip space is 2 units wide, so half a pixel is 1 / width: 0.0015625 for a viewport 640 wide.
    // Row 3 holds the translation, and clip y points up, hence minus for left and plus for up.
    m.m[3][0] -= 1.0f / width;
    m.m[3][1] += 1.0f / height;
  }
  return m;
}

// World goes on the left, so the new matrix acts last: with a world that scales by 2, adding a
// translation of 10 takes x = 3 to 16, not 26.
void setWorldTimes(const SMatrix& next) {
  SMatrix world = GR_D3D_GetMatrix(GR_MATRIX_WORLD);
  SMatrix product;
  Matrix_Multiply(&product, &world, &next);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, product);
}

SMatrix rotationAxis(float xa, float ya, float za, float degrees) {
  SVector3 axis{xa, ya, za};
  SMatrix m;
  Matrix_BuildRotationAxis(&m, &axis, degrees);
  return m;
}

// The look-at view of a rectangle's centre from distance eyeDistance in front of it, turned by alpha
// radians.
void setRectangleView(float x, float y, float width, float height, float eyeDistance, float alpha) {
  float cx = x + width * 0.5f;
  float cy = y + height * 0.5f;
  SMatrix view;
  // The eye looks along +z at the plane z = 0. Alpha turns only the up vector: 0 gives (0, 1, 0),
  // and an angle of 90 degrees, which the callers negate, gives (-1, 0, 0).
  Matrix_BuildLookAt(&view, SVector3{cx, cy, -eyeDistance}, SVector3{cx, cy, 0.0f},
                     SVector3{std::sin(alpha), std::cos(alpha), 0.0f});
  GR_D3D_SetMatrix(GR_MATRIX_VIEW, view);
}

}  // namespace

SMatrix GR_D3D_GetMatrix(int32_t which) {
  if (which < 0 || which >= GR_MATRIX_KINDS) {
    SMatrix identity;
    Matrix_BuildIdentity(&identity);
    return identity;
  }
  return state().matrices[which];
}

void GR_D3D_SetMatrix(int32_t which, const SMatrix& m) {
  if (which < 0 || which >= GR_MATRIX_KINDS) return;
  TransformState& s = state();
  bool device = TransformDevice::Present();
  // Must come before any matrix is overwritten, since vertices already batched belong to the old
  // transform.
  if (device) TransformDevice::FlushBatch();
  s.matrices[which] = m;
  s.block[kView] = s.matrices[GR_MATRIX_VIEW];
  s.block[kWorld] = s.matrices[GR_MATRIX_WORLD];
  if (which == GR_MATRIX_PROJECTION && s.halfPixel) s.pixelOffsetX = s.pixelOffsetY = 1.0f;
  s.block[kProjection] = sentProjection(s);
  Matrix_Multiply(&s.block[kWorldView], &s.block[kWorld], &s.block[kView]);
  // Reads the world x view product, so it has to follow the line that computes it.
  Matrix_Multiply(&s.block[kWorldViewProjection], &s.block[kWorldView], &s.block[kProjection]);
  // Without a device the matrices and products are still up to date for the getters, the stack and
  // the frustum.
  if (!device) return;
  // Sends the block's copy, not the stored one, so that the projection goes out with its
  // half-pixel shift.
  TransformDevice::SendMatrix(which, s.block[which]);
  TransformDevice::MatrixChanged(which);
}

// Points into the live state, so the contents change with the next GR_D3D_SetMatrix.
const SMatrix* GR_D3D_GetMatrixBlock() { return state().block; }

// Only stores the flag: the device's projection follows when the projection is next set.
void GR_D3D_SetHalfPixel(bool on) { state().halfPixel = on; }
bool GR_D3D_GetHalfPixel() { return state().halfPixel; }
float GR_D3D_GetPixelOffsetX() { return state().pixelOffsetX; }
float GR_D3D_GetPixelOffsetY() { return state().pixelOffsetY; }

SProjectionRecord GR_D3D_GetProjectionRecord() { return state().projection; }
void GR_D3D_SetProjectionRecord(float zNear, float zFar, bool orthographic) {
  state().projection = SProjectionRecord{zNear, zFar, orthographic};
}

bool GR_D3D_GetNoCulling() { return state().noCulling; }
void GR_D3D_SetNoCulling(bool on) { state().noCulling = on; }

bool GR_D3D_Set3DMode(bool on) {
  TransformState& s = state();
  if (s.mode3D == on) return true;
  TransformDevice::FlushBatch();
  // Set before the two switches below, because the hidden-surface setting looks at 3-D mode to
  // decide the depth test slot.
  s.mode3D = on;
  TransformDevice::SetPerspective(on);
  TransformDevice::SetHidden(on);
  return true;
}

bool GR_D3D_Get3DMode() { return state().mode3D; }
// A later GR_D3D_Set3DMode with the same value returns early and passes nothing on.
void GR_D3D_Set3DModeFlag(bool on) { state().mode3D = on; }

void GR_Draw_SetDepth(float z) {
  TransformState& s = state();
  // In 3-D mode 20000 becomes 16000.
  s.depth = s.mode3D ? std::clamp(z, -16000.0f, 16000.0f) : 0.0f;
}

float GR_Draw_GetDepth() { return state().depth; }

void GR_D3D_SetProjection3D(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp,
                            float yUp, float zUp) {
  SMatrix view;
  Matrix_BuildLookAt(&view, SVector3{xFrom, yFrom, zFrom}, SVector3{xTo, yTo, zTo}, SVector3{xUp, yUp, zUp});
  GR_D3D_SetMatrix(GR_MATRIX_VIEW, view);
}

void GR_D3D_SetProjectionExt(float xFrom, float yFrom, float zFrom, float xTo, float yTo, float zTo, float xUp,
                             float yUp, float zUp, float angle, float aspect, float zNear, float zFar) {
  GR_D3D_SetProjection3D(xFrom, yFrom, zFrom, xTo, yTo, zTo, xUp, yUp, zUp);
  // Written before the projection is set, because setting it reapplies the fog range, which reads
  // this record.
  GR_D3D_SetProjectionRecord(zNear, zFar, false);
  SMatrix projection;
  Matrix_BuildPerspectiveFov(&projection, angle * kDegToRad, aspect, zNear, zFar);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, projection);
  GR_D3D_SetNoCulling(false);
}

void GR_D3D_SetProjectionOrtho(float x, float y, float width, float height, float angle) {
  float alpha = -angle * 3.1415927f / 180.0f;
  // From 16000 away, with planes at 1 and 32000, drawing depth 0 lies in the middle of the range
  // and depth 100 at distance 16100.
  setRectangleView(x, y, width, height, 16000.0f, alpha);
  GR_D3D_SetProjectionRecord(1.0f, 32000.0f, true);
  SMatrix projection;
  // The negative height flips y, so that larger y values lie lower on the screen.
  Matrix_BuildOrtho(&projection, width, -height, 1.0f, 32000.0f);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, projection);
  GR_D3D_SetNoCulling(true);
}

void GR_D3D_SetProjectionPerspective(float x, float y, float width, float height, float angle) {
  float alpha = -angle * kDegToRad;
  setRectangleView(x, y, width, height, width, alpha);
  GR_D3D_SetProjectionRecord(1.0f, 32000.0f, false);
  SMatrix projection;
  // The near plane at distance 1 is 1 wide and height / width high, so at the eye distance, width,
  // the view covers the rectangle exactly: 640 x 480 gives 1 x 0.75, which grows to 640 x 480 at
  // distance 640. Width must not be zero.
  Matrix_BuildPerspective(&projection, width / width, height / width, 1.0f, 32000.0f);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, projection);
  GR_D3D_SetNoCulling(false);
}

void GR_D3D_TransformSetIdentity() {
  SMatrix m;
  Matrix_BuildIdentity(&m);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, m);
}

void GR_D3D_TransformSetTranslation(float x, float y, float z) {
  SMatrix m;
  Matrix_BuildTranslation(&m, x, y, z);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, m);
}

void GR_D3D_TransformSetScaling(float xs, float ys, float zs) {
  SMatrix m;
  Matrix_BuildScaling(&m, xs, ys, zs);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, m);
}

void GR_D3D_TransformSetRotationX(float degrees) {
  SMatrix m;
  Matrix_BuildRotationX(&m, degrees);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, m);
}

void GR_D3D_TransformSetRotationY(float degrees) {
  SMatrix m;
  Matrix_BuildRotationY(&m, degrees);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, m);
}

void GR_D3D_TransformSetRotationZ(float degrees) {
  SMatrix m;
  Matrix_BuildRotationZ(&m, degrees);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, m);
}

void GR_D3D_TransformSetRotationAxis(float xa, float ya, float za, float degrees) {
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, rotationAxis(xa, ya, za, degrees));
}

void GR_D3D_TransformAddTranslation(float x, float y, float z) {
  SMatrix m;
  Matrix_BuildTranslation(&m, x, y, z);
  setWorldTimes(m);
}

void GR_D3D_TransformAddScaling(float xs, float ys, float zs) {
  SMatrix m;
  Matrix_BuildScaling(&m, xs, ys, zs);
  setWorldTimes(m);
}

void GR_D3D_TransformAddRotationX(float degrees) {
  SMatrix m;
  Matrix_BuildRotationX(&m, degrees);
  setWorldTimes(m);
}

void GR_D3D_TransformAddRotationY(float degrees) {
  SMatrix m;
  Matrix_BuildRotationY(&m, degrees);
  setWorldTimes(m);
}

void GR_D3D_TransformAddRotationZ(float degrees) {
  SMatrix m;
  Matrix_BuildRotationZ(&m, degrees);
  setWorldTimes(m);
}

void GR_D3D_TransformAddRotationAxis(float xa, float ya, float za, float degrees) {
  setWorldTimes(rotationAxis(xa, ya, za, degrees));
}

void GR_D3D_TransformStackClear() { state().stackTop = -1; }

bool GR_D3D_TransformStackEmpty() { return state().stackTop < 0; }

bool GR_D3D_TransformStackPush() {
  TransformState& s = state();
  // A refused push leaves both the stack and the world as they were.
  if (s.stackTop >= GR_TRANSFORM_STACK_SIZE - 1) return false;
  ++s.stackTop;
  s.stack[s.stackTop] = s.matrices[GR_MATRIX_WORLD];
  return true;
}

bool GR_D3D_TransformStackPop() {
  TransformState& s = state();
  if (s.stackTop < 0) return false;
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, s.stack[s.stackTop]);
  --s.stackTop;
  return true;
}

// Reapplies the saved world without removing it, so one push can serve several objects in turn.
bool GR_D3D_TransformStackTop() {
  TransformState& s = state();
  if (s.stackTop < 0) return false;
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, s.stack[s.stackTop]);
  return true;
}

// Drops the saved matrix and leaves the current world untouched, so nothing is flushed or sent.
bool GR_D3D_TransformStackDiscard() {
  TransformState& s = state();
  if (s.stackTop < 0) return false;
  --s.stackTop;
  return true;
}

void GR_D3D_TransformVertex(float* x, float* y, float* z) {
  Matrix_TransformPoint(state().matrices[GR_MATRIX_WORLD], x, y, z);
}

void GR_D3D_BuildFrustum() {
  TransformState& s = state();
  SMatrix viewProjection;
  // Uses the projection without the half-pixel shift. Later camera changes do not move the planes
  // until this is called again.
  Matrix_Multiply(&viewProjection, &s.matrices[GR_MATRIX_VIEW], &s.matrices[GR_MATRIX_PROJECTION]);
  Matrix_ExtractFrustumPlanes(viewProjection, s.frustum);
}

// The centre must already be in world coordinates, as the planes leave the world matrix out.
bool GR_D3D_FrustumTestSphere(float x, float y, float z, float radius) {
  return Matrix_SphereInFrustum(state().frustum, x, y, z, radius);
}

// Replaces the state in place, so block pointers stay valid, but flushes nothing and tells the
// device nothing; it gets matrices again through later GR_D3D_SetMatrix calls.
void GR_Transform_Reset() { state() = TransformState(); }

// The small linear-algebra kernel of rendering: 3-vectors, 4 x 4 matrices and their builders, and the
// planes of a view frustum. Points are row vectors multiplied on the left, so a point (x, y, z) becomes
// x*m[0][c] + y*m[1][c] + z*m[2][c] + m[3][c]; the translation is row 3 and A x B applies A first.
// Everything is computed in single precision; angles are degrees unless a name says radians.
#pragma once
#include <cstdint>

struct SVector3 {
  float x, y, z;

  // Scales the vector to unit length in place (a zero vector becomes not-a-number, as computed).
  void Normalise();
  // The unit vector into out; this vector is unchanged.
  void GetNormalised(SVector3* out) const;
};
static_assert(sizeof(SVector3) == 12);

// Sixteen floats row by row: m[r][c] is element 4r + c, the order scripts see in a 16-element array.
struct SMatrix {
  float m[4][4];
};
static_assert(sizeof(SMatrix) == 64);

// One frustum plane a*x + b*y + c*z + d = 0, its normal pointing into the frustum.
struct SPlane {
  float a, b, c, d;
};

// The six frustum planes in the order left, right, top, bottom, near, far.
inline constexpr int32_t kFrustumPlaneCount = 6;

// Degrees to radians as the builders convert them (pi / 180 rounded to single precision).
inline constexpr float kDegToRad = 0.017453292f;

void Matrix_BuildIdentity(SMatrix* out);
// Identity with row 3 = (x, y, z, 1).
void Matrix_BuildTranslation(SMatrix* out, float x, float y, float z);
// The diagonal (xs, ys, zs, 1).
void Matrix_BuildScaling(SMatrix* out, float xs, float ys, float zs);
// out = a x b; out must be a third matrix, because it is written while a and b are read.
void Matrix_Multiply(SMatrix* out, const SMatrix* a, const SMatrix* b);
// Rotations about one axis by degrees; (1, 0, 0) turned 90 degrees about z becomes (0, -1, 0).
void Matrix_BuildRotationX(SMatrix* out, float degrees);
void Matrix_BuildRotationY(SMatrix* out, float degrees);
void Matrix_BuildRotationZ(SMatrix* out, float degrees);
// Rotation about an arbitrary axis by degrees, in the opposite sense of the single-axis builders; the
// caller's axis is normalised in place.
void Matrix_BuildRotationAxis(SMatrix* out, SVector3* axis, float degrees);
// Left-handed view matrix looking from eye at target with the given up direction.
void Matrix_BuildLookAt(SMatrix* out, const SVector3& eye, const SVector3& target, const SVector3& up);
// Left-handed perspective from a vertical field of view in radians and an aspect ratio.
void Matrix_BuildPerspectiveFov(SMatrix* out, float fovRadians, float aspect, float zNear, float zFar);
// Left-handed perspective showing a view width x height at the near distance.
void Matrix_BuildPerspective(SMatrix* out, float width, float height, float zNear, float zFar);
// Left-handed orthographic projection of width x height; a negative height turns y downwards.
void Matrix_BuildOrtho(SMatrix* out, float width, float height, float zNear, float zFar);
// RotationY x RotationX x RotationZ x Scaling with row 3 = (x, y, z, 1), written out; the three angles
// are radians already negated (-degrees * kDegToRad), as matrix_build hands them over.
void Matrix_BuildFromEuler(SMatrix* out, float x, float y, float z, float xRadians, float yRadians,
                           float zRadians, float xScale, float yScale, float zScale);
// The point (x, y, z) through the matrix in place, without division by w.
void Matrix_TransformPoint(const SMatrix& m, float* x, float* y, float* z);
// The six planes of a combined view x projection matrix, each scaled so that its normal has unit
// length (the distance d with it); a plane whose normal is zero is left as extracted.
void Matrix_ExtractFrustumPlanes(const SMatrix& viewProjection, SPlane out[kFrustumPlaneCount]);
// True when the sphere lies inside or touches every plane (a*x + b*y + c*z + d + radius >= 0 for each).
bool Matrix_SphereInFrustum(const SPlane planes[kFrustumPlaneCount], float x, float y, float z, float radius);

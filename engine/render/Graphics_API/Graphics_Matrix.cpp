/*
 * Builds and combines the matrices that take points from the world to the screen, and tests
 * spheres against the resulting view volume. A view from the look-at builder times a projection
 * gives the combined matrix, whose columns yield the frustum planes for the sphere test. The
 * functions share no state and write only through their arguments. The projections map depth to 0
 * at the near distance and 1 at the far one, and the near plane relies on that.
 */
#include "engine/render/Graphics_API/Graphics_Matrix.h"

#include <cmath>
#include <cstring>

namespace {

SVector3 subtract(const SVector3& a, const SVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

SVector3 cross(const SVector3& a, const SVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const SVector3& a, const SVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void clear(SMatrix* out) { std::memset(out, 0, sizeof *out); }

// One frustum plane from two columns of the matrix: column a plus sign times column b (sign 0 takes
// column a alone).
SPlane columnPlane(const SMatrix& m, int a, int b, float sign) {
  // With row vectors, column c holds the factors that produce output coordinate c, so adding
  // columns adds clip coordinates: column 3 plus column 0 is w + x, which is zero on the left edge
  // and positive inside.
  SPlane p{m.m[0][a], m.m[1][a], m.m[2][a], m.m[3][a]};
  if (sign != 0.0f) {
    p.a += sign * m.m[0][b];
    p.b += sign * m.m[1][b];
    p.c += sign * m.m[2][b];
    p.d += sign * m.m[3][b];
  }
  return p;
}

// Scales the whole plane so that its normal has unit length; keeping d in step makes a*x + b*y + c*z + d
// the signed distance that the sphere test compares with a radius.
void normalisePlane(SPlane* p) {
  float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  // Written as a negated test so that a not-a-number length also leaves the plane alone.
  if (!(length > 0.0f)) return;
  float inverse = 1.0f / length;
  p->a *= inverse;
  p->b *= inverse;
  p->c *= inverse;
  p->d *= inverse;
}

}  // namespace

void SVector3::Normalise() {
  float inverse = 1.0f / std::sqrt(x * x + y * y + z * z);
  x *= inverse;
  y *= inverse;
  z *= inverse;
}

void SVector3::GetNormalised(SVector3* out) const {
  *out = *this;
  out->Normalise();
}

void Matrix_BuildIdentity(SMatrix* out) {
  clear(out);
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
}

void Matrix_BuildTranslation(SMatrix* out, float x, float y, float z) {
  Matrix_BuildIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
}

void Matrix_BuildScaling(SMatrix* out, float xs, float ys, float zs) {
  clear(out);
  out->m[0][0] = xs;
  out->m[1][1] = ys;
  out->m[2][2] = zs;
  out->m[3][3] = 1.0f;
}

void Matrix_Multiply(SMatrix* out, const SMatrix* a, const SMatrix* b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a->m[r][k] * b->m[k][c];
      out->m[r][c] = sum;
    }
  }
}

void Matrix_BuildRotationX(SMatrix* out, float degrees) {
  float angle = degrees * kDegToRad;
  float c = std::cos(angle), s = std::sin(angle);
  Matrix_BuildIdentity(out);
  out->m[1][1] = c;
  // The sign sets the sense of turning: (0, 1, 0) turned 90 degrees becomes (0, 0, -1).
  out->m[1][2] = -s;
  out->m[2][1] = s;
  out->m[2][2] = c;
}

void Matrix_BuildRotationY(SMatrix* out, float degrees) {
  float angle = degrees * kDegToRad;
  float c = std::cos(angle), s = std::sin(angle);
  Matrix_BuildIdentity(out);
  out->m[0][0] = c;
  out->m[0][2] = s;
  out->m[2][0] = -s;
  out->m[2][2] = c;
}

void Matrix_BuildRotationZ(SMatrix* out, float degrees) {
  float angle = degrees * kDegToRad;
  float c = std::cos(angle), s = std::sin(angle);
  Matrix_BuildIdentity(out);
  out->m[0][0] = c;
  out->m[0][1] = -s;
  out->m[1][0] = s;
  out->m[1][1] = c;
}

void Matrix_BuildRotationAxis(SMatrix* out, SVector3* axis, float degrees) {
  // The terms below hold only for an axis of unit length.
  axis->Normalise();
  float x = axis->x, y = axis->y, z = axis->z;
  float angle = degrees * kDegToRad;
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  clear(out);
  out->m[0][0] = c + t * x * x;
  // For the axis (0, 0, 1) and 90 degrees, (1, 0, 0) becomes (0, 1, 0), where the z builder gives
  // (0, -1, 0).
  out->m[0][1] = t * x * y + s * z;
  out->m[0][2] = t * x * z - s * y;
  out->m[1][0] = t * x * y - s * z;
  out->m[1][1] = c + t * y * y;
  out->m[1][2] = t * y * z + s * x;
  out->m[2][0] = t * x * z + s * y;
  out->m[2][1] = t * y * z - s * x;
  out->m[2][2] = c + t * z * z;
  out->m[3][3] = 1.0f;
}

void Matrix_BuildLookAt(SMatrix* out, const SVector3& eye, const SVector3& target, const SVector3& up) {
  // The view direction becomes +z. Eye and target must differ and up must not run parallel to the
  // view, or a zero-length axis turns into not-a-number.
  SVector3 zAxis = subtract(target, eye);
  zAxis.Normalise();
  SVector3 upUnit;
  up.GetNormalised(&upUnit);
  SVector3 xAxis = cross(upUnit, zAxis);
  xAxis.Normalise();
  SVector3 yAxis = cross(zAxis, xAxis);
  yAxis.Normalise();
  const SVector3* axes[3] = {&xAxis, &yAxis, &zAxis};
  for (int c = 0; c < 3; ++c) {
    out->m[0][c] = axes[c]->x;
    out->m[1][c] = axes[c]->y;
    out->m[2][c] = axes[c]->z;
    // Moves the eye to the origin: from eye (0, 0, -10) looking at (0, 0, 0), the z entry is 10,
    // so the target lies 10 in front.
    out->m[3][c] = -dot(*axes[c], eye);
  }
  out->m[0][3] = out->m[1][3] = out->m[2][3] = 0.0f;
  out->m[3][3] = 1.0f;
}

void Matrix_BuildPerspectiveFov(SMatrix* out, float fovRadians, float aspect, float zNear, float zFar) {
  // Half the angle spans half the view's height: a field of view of pi / 2 gives a scale of 1.
  float yScale = 1.0f / std::tan(fovRadians / 2.0f);
  clear(out);
  out->m[0][0] = yScale / aspect;
  out->m[1][1] = yScale;
  out->m[2][2] = zFar / (zFar - zNear);
  // Copies view z into w, so the later division by w shrinks distant points.
  out->m[2][3] = 1.0f;
  // With near 1 and far 5, depth is (1.25z - 1.25) / z, giving 0 at z = 1 and 1 at z = 5.
  out->m[3][2] = -zNear * zFar / (zFar - zNear);
}

void Matrix_BuildPerspective(SMatrix* out, float width, float height, float zNear, float zFar) {
  clear(out);
  // A point at x = width / 2 on the near plane gets x and w both equal to zNear, which divides to
  // 1, the right edge.
  out->m[0][0] = 2.0f * zNear / width;
  out->m[1][1] = 2.0f * zNear / height;
  out->m[2][2] = zFar / (zFar - zNear);
  out->m[2][3] = 1.0f;
  out->m[3][2] = -zNear * zFar / (zFar - zNear);
}

void Matrix_BuildOrtho(SMatrix* out, float width, float height, float zNear, float zFar) {
  clear(out);
  // Width 640 puts x = 320 at 1; w stays 1, so distance does not change size.
  out->m[0][0] = 2.0f / width;
  out->m[1][1] = 2.0f / height;
  out->m[2][2] = 1.0f / (zFar - zNear);
  out->m[3][2] = zNear / (zNear - zFar);
  out->m[3][3] = 1.0f;
}

void Matrix_BuildFromEuler(SMatrix* out, float x, float y, float z, float xRadians, float yRadians,
                           float zRadians, float xScale, float yScale, float zScale) {
  float sX = std::sin(xRadians), cX = std::cos(xRadians);
  float sY = std::sin(yRadians), cY = std::cos(yRadians);
  float sZ = std::sin(zRadians), cZ = std::cos(zRadians);
  // Scaling comes last and so multiplies whole columns, stretching along the axes after the turn:
  // with zRadians at pi / 2, (1, 0, 0) ends at (0, yScale, 0) before the translation, which is not
  // scaled.
  out->m[0][0] = (cY * cZ - sY * sX * sZ) * xScale;
  out->m[0][1] = (sX * sY * cZ + sZ * cY) * yScale;
  out->m[0][2] = -sY * cX * zScale;
  out->m[0][3] = 0.0f;
  out->m[1][0] = -sZ * cX * xScale;
  out->m[1][1] = cZ * cX * yScale;
  out->m[1][2] = sX * zScale;
  out->m[1][3] = 0.0f;
  out->m[2][0] = (sX * sZ * cY + cZ * sY) * xScale;
  out->m[2][1] = (-sX * cZ * cY + sZ * sY) * yScale;
  out->m[2][2] = cY * cX * zScale;
  out->m[2][3] = 0.0f;
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  out->m[3][3] = 1.0f;
}

void Matrix_TransformPoint(const SMatrix& m, float* x, float* y, float* z) {
  // Copies are needed because each result uses all three original coordinates.
  float px = *x, py = *y, pz = *z;
  *x = px * m.m[0][0] + py * m.m[1][0] + pz * m.m[2][0] + m.m[3][0];
  *y = px * m.m[0][1] + py * m.m[1][1] + pz * m.m[2][1] + m.m[3][1];
  *z = px * m.m[0][2] + py * m.m[1][2] + pz * m.m[2][2] + m.m[3][2];
}

void Matrix_ExtractFrustumPlanes(const SMatrix& viewProjection, SPlane out[kFrustumPlaneCount]) {
  const SMatrix& m = viewProjection;
  out[0] = columnPlane(m, 3, 0, 1.0f);   // left
  out[1] = columnPlane(m, 3, 0, -1.0f);  // right
  out[2] = columnPlane(m, 3, 1, -1.0f);  // top
  out[3] = columnPlane(m, 3, 1, 1.0f);   // bottom
  // Depth starts at 0 rather than -w, so column 2 alone is the near plane.
  out[4] = columnPlane(m, 2, 0, 0.0f);   // near
  out[5] = columnPlane(m, 3, 2, -1.0f);  // far
  for (int i = 0; i < kFrustumPlaneCount; ++i) normalisePlane(&out[i]);
}

bool Matrix_SphereInFrustum(const SPlane planes[kFrustumPlaneCount], float x, float y, float z, float radius) {
  for (int i = 0; i < kFrustumPlaneCount; ++i) {
    const SPlane& p = planes[i];
    // One plane with the whole sphere behind it is enough to reject: at distance -3 a radius of 5
    // stays and a radius of 2 goes. A sphere just outside a corner can still pass all six, so true
    // means it may be visible.
    if (p.a * x + p.b * y + p.c * z + p.d + radius < 0.0f) return false;
  }
  return true;
}

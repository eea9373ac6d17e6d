// The matrix kernel: the builders against their written-out forms, the product order, points through
// matrices, and frustum planes whose distances are scaled with their normals.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Graphics_API/Graphics_Matrix.h"

namespace {

constexpr float kTolerance = 1e-5f;

void expectNear(const SMatrix& a, const SMatrix& b, float tolerance = kTolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "m[" << r << "][" << c << "]";
}

SVector3 through(const SMatrix& m, SVector3 p) {
  Matrix_TransformPoint(m, &p.x, &p.y, &p.z);
  return p;
}

TEST(MatrixBuilders, SingleAxisRotationsTurnTheUnitVectors) {
  struct Case {
    void (*build)(SMatrix*, float);
    SVector3 in, out;
  };
  // A quarter turn of each builder: x about z goes to -y, y about x goes to -z, z about y goes to -x.
  for (Case c : {Case{Matrix_BuildRotationZ, {1, 0, 0}, {0, -1, 0}}, Case{Matrix_BuildRotationZ, {0, 1, 0}, {1, 0, 0}},
                 Case{Matrix_BuildRotationX, {0, 1, 0}, {0, 0, -1}}, Case{Matrix_BuildRotationX, {0, 0, 1}, {0, 1, 0}},
                 Case{Matrix_BuildRotationY, {0, 0, 1}, {-1, 0, 0}}, Case{Matrix_BuildRotationY, {1, 0, 0}, {0, 0, 1}}}) {
    SMatrix m;
    c.build(&m, 90.0f);
    SVector3 p = through(m, c.in);
    EXPECT_NEAR(p.x, c.out.x, kTolerance);
    EXPECT_NEAR(p.y, c.out.y, kTolerance);
    EXPECT_NEAR(p.z, c.out.z, kTolerance);
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
}

TEST(MatrixBuilders, AxisRotationTurnsTheOtherWayAndNormalisesTheAxis) {
  SVector3 axis{0, 0, 5};
  SMatrix aboutAxis, aboutZ;
  Matrix_BuildRotationAxis(&aboutAxis, &axis, -30.0f);
  Matrix_BuildRotationZ(&aboutZ, 30.0f);
  expectNear(aboutAxis, aboutZ);
  EXPECT_FLOAT_EQ(axis.z, 1.0f) << "the caller's axis is normalised in place";

  SVector3 tilted{1, 1, 1}, unit;
  tilted.GetNormalised(&unit);
  EXPECT_FLOAT_EQ(tilted.x, 1.0f) << "GetNormalised leaves its input";
  SMatrix third;
  Matrix_BuildRotationAxis(&third, &tilted, 120.0f);
  SVector3 p = through(third, SVector3{1, 0, 0});
  EXPECT_NEAR(p.x, 0.0f, kTolerance);
  EXPECT_NEAR(p.y, 1.0f, kTolerance) << "a third of a turn about (1,1,1) cycles the axes";
  EXPECT_NEAR(p.z, 0.0f, kTolerance);
}

TEST(MatrixBuilders, ProductAppliesTheLeftMatrixFirst) {
  SMatrix translate, rotate, product;
  Matrix_BuildTranslation(&translate, 10, 0, 0);
  Matrix_BuildRotationZ(&rotate, 90.0f);
  Matrix_Multiply(&product, &translate, &rotate);
  SVector3 p = through(product, SVector3{0, 0, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.y, -10.0f, 1e-4f);

  SMatrix a, b, ab, identity, same;
  for (int i = 0; i < 16; ++i) {
    a.m[i / 4][i % 4] = static_cast<float>(i + 1);
    b.m[i / 4][i % 4] = static_cast<float>(16 - i);
  }
  Matrix_Multiply(&ab, &a, &b);
  EXPECT_FLOAT_EQ(ab.m[0][0], 1 * 16 + 2 * 12 + 3 * 8 + 4 * 4);
  EXPECT_FLOAT_EQ(ab.m[3][2], 13 * 14 + 14 * 10 + 15 * 6 + 16 * 2);
  Matrix_BuildIdentity(&identity);
  Matrix_Multiply(&same, &a, &identity);
  expectNear(same, a, 0.0f);
}

TEST(MatrixBuilders, EulerBuildIsTheProductOfItsParts) {
  const float xr = 25, yr = -40, zr = 70;
  SMatrix built;
  Matrix_BuildFromEuler(&built, 1, 2, 3, -xr * kDegToRad, -yr * kDegToRad, -zr * kDegToRad, 2, 3, 4);
  SMatrix ry, rx, rz, s, yx, yxz, product;
  Matrix_BuildRotationY(&ry, yr);
  Matrix_BuildRotationX(&rx, xr);
  Matrix_BuildRotationZ(&rz, zr);
  Matrix_BuildScaling(&s, 2, 3, 4);
  Matrix_Multiply(&yx, &ry, &rx);
  Matrix_Multiply(&yxz, &yx, &rz);
  Matrix_Multiply(&product, &yxz, &s);
  product.m[3][0] = 1;
  product.m[3][1] = 2;
  product.m[3][2] = 3;
  expectNear(built, product);
}

TEST(MatrixBuilders, LookAtAndProjectionsPlaceKnownPoints) {
  SMatrix view;
  Matrix_BuildLookAt(&view, SVector3{0, 0, -10}, SVector3{0, 0, 0}, SVector3{0, 1, 0});
  SVector3 p = through(view, SVector3{3, 4, 5});
  EXPECT_NEAR(p.x, 3, kTolerance);
  EXPECT_NEAR(p.y, 4, kTolerance);
  EXPECT_NEAR(p.z, 15, kTolerance) << "left-handed: the point is in front of the eye";

  SMatrix ortho;
  Matrix_BuildOrtho(&ortho, 200, -100, 1, 101);
  p = through(ortho, SVector3{100, 50, 1});
  EXPECT_NEAR(p.x, 1, kTolerance);
  EXPECT_NEAR(p.y, -1, kTolerance) << "a negative height turns y downwards";
  EXPECT_NEAR(p.z, 0, kTolerance);
  EXPECT_NEAR(through(ortho, SVector3{0, 0, 101}).z, 1, kTolerance);

  SMatrix fov, size;
  Matrix_BuildPerspectiveFov(&fov, 1.5707964f, 2.0f, 1, 100);
  EXPECT_NEAR(fov.m[0][0], 0.5f, kTolerance);
  EXPECT_NEAR(fov.m[1][1], 1.0f, kTolerance);
  EXPECT_FLOAT_EQ(fov.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(fov.m[3][3], 0.0f);
  EXPECT_NEAR(fov.m[3][2], -100.0f / 99.0f, kTolerance);
  Matrix_BuildPerspective(&size, 4, 2, 1, 100);
  EXPECT_FLOAT_EQ(size.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(size.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(size.m[2][2], fov.m[2][2]);
}

// A camera at the origin looking along +z with a 90-degree field of view and depth 1..100: the planes'
// distances are true distances, so a sphere's radius can be compared with them.
TEST(Frustum, PlaneDistancesAreScaledWithTheirNormals) {
  SMatrix view, projection, viewProjection;
  Matrix_BuildLookAt(&view, SVector3{0, 0, 0}, SVector3{0, 0, 1}, SVector3{0, 1, 0});
  Matrix_BuildPerspectiveFov(&projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
  Matrix_Multiply(&viewProjection, &view, &projection);
  SPlane planes[kFrustumPlaneCount];
  Matrix_ExtractFrustumPlanes(viewProjection, planes);
  for (const SPlane& p : planes) EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1.0f, kTolerance);
  const SPlane& farPlane = planes[5];
  EXPECT_NEAR(farPlane.c * 50 + farPlane.d, 50.0f, 1e-3f) << "the far plane is 50 units beyond z = 50";

  EXPECT_TRUE(Matrix_SphereInFrustum(planes, 0, 0, 50, 1));
  // 10 units beyond the far plane: a radius of 9 stays outside, 10 touches. With the normal scaled but
  // not the distance the far plane would sit at z = 1 and the first sphere above would be outside.
  EXPECT_FALSE(Matrix_SphereInFrustum(planes, 0, 0, 110, 9));
  EXPECT_TRUE(Matrix_SphereInFrustum(planes, 0, 0, 110, 10.01f));
  // Beside the left plane (x = -z at 90 degrees): the point (-20, 0, 10) lies 10/sqrt(2) outside it.
  EXPECT_FALSE(Matrix_SphereInFrustum(planes, -20, 0, 10, 7.0f));
  EXPECT_TRUE(Matrix_SphereInFrustum(planes, -20, 0, 10, 7.1f));
  EXPECT_FALSE(Matrix_SphereInFrustum(planes, 0, 0, 0.5f, 0.4f)) << "in front of the near plane";
}

TEST(Frustum, ZeroPlanesContainEverything) {
  SPlane planes[kFrustumPlaneCount] = {};
  SMatrix zero = {};
  Matrix_ExtractFrustumPlanes(zero, planes);
  for (const SPlane& p : planes) EXPECT_FALSE(std::isnan(p.a) || std::isnan(p.d)) << "a zero normal is left alone";
  EXPECT_TRUE(Matrix_SphereInFrustum(planes, 1e6f, -1e6f, 3, 0));
  EXPECT_FALSE(Matrix_SphereInFrustum(planes, 0, 0, 0, -1));
}

}  // namespace

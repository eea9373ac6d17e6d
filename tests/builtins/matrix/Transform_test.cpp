// The transform, projection, matrix and frustum built-ins as scripts call them: the world-transform
// stack of 51 entries, set and add order, points through the world, matrix_build and matrix_multiply,
// the depth and 3-D mode rules, the script projections, and the fatal argument reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/builtins/Function/Function_D3D.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "support/BuiltInCaller.h"

namespace {

using namespace builtintest;

// Drives the transform, matrix, projection and frustum built-ins by name through Call, as a script
// would, and judges them by the points and matrices they give back. World, stack, view, projection
// and frustum are state shared between the calls, so the order of calls inside a test matters and
// the fixture resets that state before and after it. Vertex shows the current world by sending a
// point through it, Matrix reads a whole matrix, and RowOf turns both array results into plain
// vectors for comparison.
class TransformBuiltIns : public testing::Test {
 protected:
  void SetUp() override {
    GR_Transform_Reset();
    GR_Transform_RegisterFunctions();
  }
  void TearDown() override {
    ResetErrors();
    GR_Transform_Reset();
  }
};

// The reals of a one-row array result.
std::vector<double> RowOf(const SValue& v) {
  std::vector<double> out;
  // A result that is no array, has a null array or has no rows gives an empty vector. ExpectPoint
  // then reports a wrong size instead of reading elements that are not there.
  if (Value_Kind(&v) != KIND_ARRAY || !v.value.array || v.value.array->rowCount < 1) return out;
  const SValueArrayRow& row = v.value.array->rows[0];
  for (int32_t i = 0; i < row.length; ++i) out.push_back(Value_RealOrZero(&row.elements[i]));
  return out;
}

// A script array of the reals.
SValue ArrayOf(const std::vector<double>& reals) {
  SValue v{};
  Value_SetRealArray(&v, static_cast<int32_t>(reals.size()), reals.data());
  return v;
}

// The reals are copied out before the Call goes out of scope, so the returned vector does not
// depend on the call's result value.
std::vector<double> Vertex(double x, double y, double z) {
  Call call("d3d_transform_vertex", {Real(x), Real(y), Real(z)});
  return RowOf(call.value());
}

void ExpectPoint(const std::vector<double>& p, double x, double y, double z, const char* why = "") {
  // The assertion returns from this helper alone: a wrong size skips the indexing below, but the
  // calling test carries on.
  ASSERT_EQ(p.size(), 3u) << why;
  EXPECT_NEAR(p[0], x, 1e-4) << why;
  EXPECT_NEAR(p[1], y, 1e-4) << why;
  EXPECT_NEAR(p[2], z, 1e-4) << why;
}

// The kind is a double, as a script's number is, so a test can also pass a fraction.
std::vector<double> Matrix(double kind) {
  Call call("matrix_get", {Real(kind)});
  return RowOf(call.value());
}

// Entry i is a move by i along x, so the x of the transformed origin tells which entry came back.
TEST_F(TransformBuiltIns, StackHoldsFiftyOneWorldsAndRestoresThemInReverse) {
  EXPECT_EQ(Call("d3d_transform_stack_empty", {}).real(), 1);
  for (int i = 0; i < GR_TRANSFORM_STACK_SIZE; ++i) {
    Call("d3d_transform_set_translation", {Real(i), Real(0), Real(0)});
    EXPECT_EQ(Call("d3d_transform_stack_push", {}).real(), 1) << "push " << i + 1;
  }
  // The saved worlds move by 0 to 50, so a move by -1 cannot be mistaken for one of them when the
  // refused push is checked.
  Call("d3d_transform_set_translation", {Real(-1), Real(0), Real(0)});
  EXPECT_EQ(Call("d3d_transform_stack_push", {}).real(), 0) << "the 52nd push is refused";
  ExpectPoint(Vertex(0, 0, 0), -1, 0, 0);  // and the world is untouched

  // The last push comes back first: 50, then 49, down to 0. A pop both removes the entry and makes
  // it the world.
  for (int i = GR_TRANSFORM_STACK_SIZE - 1; i >= 0; --i) {
    EXPECT_EQ(Call("d3d_transform_stack_pop", {}).real(), 1);
    ExpectPoint(Vertex(0, 0, 0), i, 0, 0);
  }
  EXPECT_EQ(Call("d3d_transform_stack_pop", {}).real(), 0) << "the 52nd pop finds nothing";
  EXPECT_EQ(Call("d3d_transform_stack_top", {}).real(), 0);
  EXPECT_EQ(Call("d3d_transform_stack_discard", {}).real(), 0);
  // The last successful pop restored the move by 0, and the three refused calls after it must not
  // have changed that.
  ExpectPoint(Vertex(0, 0, 0), 0, 0, 0);
}

TEST_F(TransformBuiltIns, TopKeepsDiscardDropsClearEmpties) {
  // Builds two entries, (5, 6, 7) below and (100, 0, 0) on top, so that the lower one shows when
  // the top one is gone.
  Call("d3d_transform_set_translation", {Real(5), Real(6), Real(7)});
  Call("d3d_transform_stack_push", {});
  Call("d3d_transform_set_translation", {Real(100), Real(0), Real(0)});
  Call("d3d_transform_stack_push", {});
  Call("d3d_transform_set_identity", {});
  // The second round tells top from pop: had the first top removed its entry, this one would give
  // (5, 6, 7). Setting the identity in between proves that top writes the world again.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Call("d3d_transform_stack_top", {}).real(), 1);
    ExpectPoint(Vertex(0, 0, 0), 100, 0, 0);
    Call("d3d_transform_set_identity", {});
  }
  // The world is the identity here, set at the end of the loop, so (1, 1, 1) staying put shows
  // that discard removes (100, 0, 0) without loading it.
  EXPECT_EQ(Call("d3d_transform_stack_discard", {}).real(), 1);
  ExpectPoint(Vertex(1, 1, 1), 1, 1, 1, "discard leaves the world");
  EXPECT_EQ(Call("d3d_transform_stack_top", {}).real(), 1);
  ExpectPoint(Vertex(0, 0, 0), 5, 6, 7);

  // Top left (5, 6, 7) on the stack, so this push makes two entries and clear has more than one to
  // drop.
  Call("d3d_transform_stack_push", {});
  Call("d3d_transform_set_scaling", {Real(2), Real(2), Real(2)});
  Call("d3d_transform_stack_clear", {});
  EXPECT_EQ(Call("d3d_transform_stack_empty", {}).real(), 1);
  ExpectPoint(Vertex(1, 2, 3), 2, 4, 6, "clear leaves the world");
}

TEST_F(TransformBuiltIns, RotationsSetAndAddInOrder) {
  // A positive angle about z takes +x to -y, and the later rotation cases build on this direction.
  Call("d3d_transform_set_rotation_z", {Real(90)});
  ExpectPoint(Vertex(1, 0, 0), 0, -1, 0);
  Call("d3d_transform_set_rotation_axis", {Real(0), Real(0), Real(1), Real(90)});
  ExpectPoint(Vertex(1, 0, 0), 0, -1, 0, "the axis form turns the same way");

  // The origin moves to (10, 0, 0) and is then turned to (0, -10, 0). With the order reversed it
  // would end at (10, 0, 0).
  Call("d3d_transform_set_translation", {Real(10), Real(0), Real(0)});
  Call("d3d_transform_add_rotation_z", {Real(90)});
  ExpectPoint(Vertex(0, 0, 0), 0, -10, 0, "the added rotation acts after the translation");

  Call("d3d_transform_set_scaling", {Real(2), Real(3), Real(4)});
  Call("d3d_transform_add_translation", {Real(1), Real(1), Real(1)});
  Call("d3d_transform_add_rotation_x", {Real(90)});
  Call("d3d_transform_add_rotation_y", {Real(180)});
  // An angle of 0 must change nothing even though the axis has length 2, so the trace below has no
  // step for it.
  Call("d3d_transform_add_rotation_axis", {Real(0), Real(0), Real(2), Real(0)});
  Call("d3d_transform_add_scaling", {Real(1), Real(1), Real(0.5)});
  // (1,1,1) scaled (2,3,4), moved to (3,4,5), x-turn (3,5,-4), y-turn (-3,5,4), halved z.
  ExpectPoint(Vertex(1, 1, 1), -3, 5, 2);
}

TEST_F(TransformBuiltIns, MatrixBuildAndMultiply) {
  Call built("matrix_build", RealArgs({1, 2, 3, 0, 0, 0, 1, 1, 1}));
  // Points are row vectors, so the move (1, 2, 3) sits in the last row, elements 12 to 14.
  std::vector<double> expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  EXPECT_EQ(RowOf(built.value()), expected);

  // matrix_multiply of a translation and then a rotation equals set translation, add rotation.
  Call translation("matrix_build", RealArgs({10, 0, 0, 0, 0, 0, 1, 1, 1}));
  Call rotation("matrix_build", RealArgs({0, 0, 0, 0, 0, 90, 1, 1, 1}));
  // An SValue holds its array by pointer, so the results go through Value_Copy into zeroed values
  // rather than being assigned as structs.
  SValue first{}, second{};
  Value_Copy(&first, &translation.value());
  Value_Copy(&second, &rotation.value());
  Call product("matrix_multiply", {first, second});
  Call("d3d_transform_set_translation", {Real(10), Real(0), Real(0)});
  Call("d3d_transform_add_rotation_z", {Real(90)});
  std::vector<double> world = Matrix(GR_MATRIX_WORLD), multiplied = RowOf(product.value());
  ASSERT_EQ(multiplied.size(), 16u);
  // The two sides are computed along different paths, so they are compared with a tolerance and
  // not for equal bits.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(multiplied[i], world[i], 1e-5) << i;

  // A built matrix set as the world moves points as its rows say: rotated about z, then scaled, then moved.
  Call turned("matrix_build", RealArgs({5, 0, 0, 0, 0, 90, 2, 2, 2}));
  SValue turnedCopy{};
  Value_Copy(&turnedCopy, &turned.value());
  Call("matrix_set", {Real(GR_MATRIX_WORLD), turnedCopy});
  // The point (1, 0, 0) turns to (0, -1, 0), doubles to (0, -2, 0) and moves to (5, -2, 0).
  ExpectPoint(Vertex(1, 0, 0), 5, -2, 0);
}

TEST_F(TransformBuiltIns, MatrixGetSetRoundTripsEveryKind) {
  // Sixteen different values reveal a transposed or shifted element, and small whole numbers are
  // exact in a float, so the comparisons can be exact.
  std::vector<double> m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int kind = 0; kind < GR_MATRIX_KINDS; ++kind) {
    Call("matrix_set", {Real(kind), ArrayOf(m)});
    EXPECT_EQ(Matrix(kind), m) << kind;
    // Reading a matrix and setting it again changes nothing, however often it is done.
    for (int i = 0; i < 3; ++i) {
      Call got("matrix_get", {Real(kind)});
      SValue copy{};
      Value_Copy(&copy, &got.value());
      Call("matrix_set", {Real(kind), copy});
    }
    EXPECT_EQ(Matrix(kind), m) << kind;
    // Gives each kind its own first element: 1, 101 and 201. The last check relies on this to tell
    // which matrix was read.
    m[0] += 100;
  }
  // The fraction is cut off, so 2.7 selects kind 2; rounding up would ask for kind 3, which is
  // illegal.
  EXPECT_EQ(Matrix(2.7)[0], 201) << "2.7 reads the world";
}

TEST_F(TransformBuiltIns, FatalReportsLeaveTheResult) {
  struct Case {
    const char* name;
    std::vector<SValue> args;
    const char* message;
  };
  // A matrix argument needs sixteen reals, so fifteen is the nearest count that must be refused.
  std::vector<double> sixteen(16, 1.0), fifteen(15, 1.0);
  std::vector<Case> cases;
  // The valid kinds are 0 to 2, so 3 and -1 lie just outside either end.
  cases.push_back({"matrix_get", {Real(3)}, "Illegal matrix type"});
  cases.push_back({"matrix_get", {Real(-1)}, "Illegal matrix type"});
  cases.push_back({"matrix_get", {Text("1")}, "Illegal argument type"});
  cases.push_back({"matrix_get", {}, "Illegal argument count"});
  cases.push_back({"matrix_set", {Real(2), ArrayOf(fifteen)}, "Illegal matrix"});
  cases.push_back({"matrix_set", {Real(4), ArrayOf(sixteen)}, "Illegal matrix type"});
  cases.push_back({"matrix_set", {Real(2), Real(0)}, "Illegal argument type"});
  cases.push_back({"matrix_set", {Real(2)}, "Illegal argument count"});
  // The wording depends on the function: a wrong count here, in frustum_build and in
  // d3d_transform_vertex reports "count or type", while matrix_get, matrix_set and matrix_multiply
  // name the count alone.
  cases.push_back({"matrix_build", RealArgs({1, 2, 3}), "Illegal argument count or type"});
  cases.push_back({"matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(1), Text("1")},
                   "Illegal argument type"});
  cases.push_back({"matrix_multiply", {ArrayOf(sixteen), ArrayOf(fifteen)}, "Illegal matrix"});
  cases.push_back({"matrix_multiply", {ArrayOf(sixteen), Real(1)}, "Illegal argument type"});
  cases.push_back({"matrix_multiply", {ArrayOf(sixteen)}, "Illegal argument count"});
  cases.push_back({"frustum_build", {Real(1)}, "Illegal argument count or type"});
  cases.push_back({"frustum_test_sphere", {Text("x"), Real(0), Real(0), Real(0)}, "Illegal argument type"});
  cases.push_back({"frustum_test_sphere", RealArgs({0, 0, 0}), "Illegal argument count"});
  cases.push_back({"d3d_transform_vertex", RealArgs({0, 0}), "Illegal argument count or type"});
  cases.push_back({"d3d_transform_vertex", {Real(0), Undefined(), Real(0)}, "Illegal argument type"});
  for (Case& c : cases) {
    Call call(c.name, c.args);
    std::string shown = TakeError();
    // The message is looked for as a part of the report, which also carries other text such as the
    // FATAL checked next.
    EXPECT_NE(shown.find(c.message), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(shown.find("FATAL"), std::string::npos) << c.name;
    // A failed call must leave its result a real 0, even for functions that otherwise return an
    // array.
    EXPECT_EQ(call.kind(), static_cast<uint32_t>(KIND_REAL)) << c.name;
    EXPECT_EQ(call.value().value.real, 0.0) << c.name;
  }
  EXPECT_EQ(Matrix(GR_MATRIX_WORLD)[0], 1) << "no failed matrix_set changed the world";
}

TEST_F(TransformBuiltIns, DepthFollowsTheThreeDimensionalMode) {
  GR_Draw_SetDepth(-5);
  EXPECT_EQ(GR_Draw_GetDepth(), 0.0f) << "outside 3-D mode the depth is 0";
  EXPECT_TRUE(GR_D3D_Set3DMode(true));
  EXPECT_TRUE(GR_D3D_Set3DMode(true)) << "true whether or not anything changed";
  struct Case {
    float z, stored;
  };
  // In 3-D mode the depth is clamped to -16000..16000: 20000 is stored as 16000, while 11000 and
  // -5 pass unchanged.
  for (Case c : {Case{20000, 16000}, Case{-20000, -16000}, Case{-5, -5}, Case{11000, 11000}}) {
    GR_Draw_SetDepth(c.z);
    EXPECT_EQ(GR_Draw_GetDepth(), c.stored) << c.z;
  }
  GR_D3D_Set3DMode(false);
  EXPECT_FALSE(GR_D3D_Get3DMode());
  GR_Draw_SetDepth(300);
  EXPECT_EQ(GR_Draw_GetDepth(), 0.0f);
}

TEST_F(TransformBuiltIns, OrthographicProjectionMapsTheRectangleOntoTheTarget) {
  Call("d3d_set_projection_ortho", RealArgs({0, 0, 640, 480, 0}));
  SMatrix view = GR_D3D_GetMatrix(GR_MATRIX_VIEW), projection = GR_D3D_GetMatrix(GR_MATRIX_PROJECTION), both;
  // The view comes first because points are row vectors: they go through the view and then through
  // the projection.
  Matrix_Multiply(&both, &view, &projection);
  struct Case {
    float x, y, clipX, clipY;
  };
  // Room y grows downwards and clip y upwards, so the top-left corner (0, 0) lands at (-1, 1) and
  // the middle (320, 240) at (0, 0).
  for (Case c : {Case{0, 0, -1, 1}, Case{640, 480, 1, -1}, Case{320, 240, 0, 0}}) {
    // Matrix_TransformPoint overwrites its coordinates, so it works on copies and the case keeps
    // the originals for the messages.
    float x = c.x, y = c.y, z = 0;
    Matrix_TransformPoint(both, &x, &y, &z);
    EXPECT_NEAR(x, c.clipX, 1e-4) << c.x << "," << c.y;
    EXPECT_NEAR(y, c.clipY, 1e-4) << c.x << "," << c.y;
    // Depth 0 must fall strictly between the near and far planes, so that things can be drawn both
    // in front of it and behind it.
    EXPECT_GT(z, 0.0f);
    EXPECT_LT(z, 1.0f);
  }
  SProjectionRecord record = GR_D3D_GetProjectionRecord();
  EXPECT_EQ(record.zNear, 1.0f);
  EXPECT_EQ(record.zFar, 32000.0f);
  EXPECT_TRUE(record.orthographic);
  EXPECT_TRUE(GR_D3D_GetNoCulling());

  // A view turned a quarter counter-clockwise shows the rectangle's top-left corner at the target's
  // bottom-left, as the view mapping of the mouse turns it back.
  Call("d3d_set_projection_ortho", RealArgs({0, 0, 100, 100, 90}));
  // The matrices were copied out earlier, so they must be read again after the projection changes.
  view = GR_D3D_GetMatrix(GR_MATRIX_VIEW);
  projection = GR_D3D_GetMatrix(GR_MATRIX_PROJECTION);
  Matrix_Multiply(&both, &view, &projection);
  float x = 0, y = 0, z = 0;
  Matrix_TransformPoint(both, &x, &y, &z);
  EXPECT_NEAR(x, -1, 1e-4);
  // Without the turn this corner came out at (-1, 1); the 90 degree view brings it to (-1, -1).
  EXPECT_NEAR(y, -1, 1e-4);
}

TEST_F(TransformBuiltIns, PerspectiveProjectionsShowTheRectangleAtDepthZero) {
  Call("d3d_set_projection_perspective", RealArgs({100, 50, 400, 300, 0}));
  EXPECT_FALSE(GR_D3D_GetNoCulling());
  EXPECT_FALSE(GR_D3D_GetProjectionRecord().orthographic);
  SMatrix view = GR_D3D_GetMatrix(GR_MATRIX_VIEW), projection = GR_D3D_GetMatrix(GR_MATRIX_PROJECTION), both;
  Matrix_Multiply(&both, &view, &projection);
  // Clip x and y over w (the view depth) give the corners of the target; y is not turned downwards.
  struct Case {
    float x, y, ndcX, ndcY;
  };
  // The far corner is position plus size: 100 + 400 = 500 and 50 + 300 = 350.
  for (Case c : {Case{100, 50, -1, -1}, Case{500, 350, 1, 1}}) {
    float x = c.x, y = c.y, z = 0;
    Matrix_TransformPoint(both, &x, &y, &z);
    // Works out w by hand from the last column, since the transformed x and y are not yet divided
    // by it. It needs the original c.x and c.y, and the z term drops out because z is 0.
    float w = c.x * both.m[0][3] + c.y * both.m[1][3] + both.m[3][3];
    EXPECT_NEAR(x / w, c.ndcX, 1e-4);
    EXPECT_NEAR(y / w, c.ndcY, 1e-4);
  }

  // Switches the orthographic flag and no-culling on first, so the checks below show that the ext
  // call switches them off again.
  Call("d3d_set_projection_ortho", RealArgs({0, 0, 10, 10, 0}));
  Call("d3d_set_projection_ext", RealArgs({0, 0, -10, 0, 0, 0, 0, 1, 0, 90, 2, 5, 500}));
  SProjectionRecord record = GR_D3D_GetProjectionRecord();
  EXPECT_EQ(record.zNear, 5.0f);
  EXPECT_EQ(record.zFar, 500.0f);
  EXPECT_FALSE(record.orthographic);
  EXPECT_FALSE(GR_D3D_GetNoCulling());
  // Half of 90 degrees has a tangent of 1, and dividing 1 by the aspect ratio 2 gives 0.5.
  EXPECT_NEAR(GR_D3D_GetMatrix(GR_MATRIX_PROJECTION).m[0][0], 0.5f, 1e-5);

  // d3d_set_projection sets the view alone.
  SMatrix before = GR_D3D_GetMatrix(GR_MATRIX_PROJECTION);
  Call("d3d_set_projection", RealArgs({0, 0, 0, 1, 0, 0, 0, 0, 1}));
  SMatrix after = GR_D3D_GetMatrix(GR_MATRIX_PROJECTION);
  // Compares the matrices byte for byte, as the projection must not be rewritten at all, not even
  // with nearly equal values.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  float x = 5, y = 0, z = 0;
  SMatrix lookAlongX = GR_D3D_GetMatrix(GR_MATRIX_VIEW);
  // The eye is at the origin looking along +x, so (5, 0, 0) is straight ahead, and view depth
  // grows forwards.
  Matrix_TransformPoint(lookAlongX, &x, &y, &z);
  EXPECT_NEAR(z, 5, 1e-5) << "the point ahead of the eye is at depth 5";
}

TEST_F(TransformBuiltIns, FrustumFromTheViewAndProjection) {
  // Until a frustum is built the test accepts everything, even a sphere of radius 0 a million
  // units out.
  EXPECT_EQ(Call("frustum_test_sphere", RealArgs({1e6, 1e6, 1e6, 0})).real(), 1) << "no frustum built yet";
  Call("d3d_set_projection_ext", RealArgs({0, 0, 0, 0, 0, 1, 0, 1, 0, 90, 1, 1, 100}));
  Call("d3d_transform_set_translation", {Real(1000), Real(0), Real(0)});  // the world is not included
  // Must follow the projection call, because the planes come from the view and projection set at
  // this moment.
  EXPECT_EQ(Call("frustum_build", {}).real(), 0);
  EXPECT_EQ(Call("frustum_test_sphere", RealArgs({0, 0, 50, 1})).real(), 1);
  // The far plane is at 100. Radius 9 reaches back only to 101 and is outside, while 10.5 reaches
  // 99.5 and counts as visible.
  EXPECT_EQ(Call("frustum_test_sphere", RealArgs({0, 0, 110, 9})).real(), 0);
  EXPECT_EQ(Call("frustum_test_sphere", RealArgs({0, 0, 110, 10.5})).real(), 1);
  // Behind the eye the sphere ends at -4, short of the near plane at 1.
  EXPECT_EQ(Call("frustum_test_sphere", RealArgs({0, 0, -5, 1})).real(), 0);
}

}  // namespace

// The point and rectangle tests of the "Game.." family, and the collision queries.
#include "app/gamefns/GameTestSupport.h"

namespace {

using gametest::GameFnTest;
using gametest::Real;
using gametest::Text;

std::vector<SValue> Reals(std::initializer_list<double> values) {
  std::vector<SValue> out;
  for (double v : values) out.push_back(Real(v));
  return out;
}

class GameShapesTest : public GameFnTest {
 protected:
  void SetUp() override {
    GameFnTest::SetUp();
    ASSERT_TRUE(StartWorld());
  }
};

TEST_F(GameShapesTest, PointInTriangleHoldsCornerAButNotCornersBAndC) {
  struct Case {
    double px, py;
    double want;
  };
  // Triangles given as A, B, C.
  const double triangles[][6] = {{0, 0, 10, 0, 0, 10}, {5, 5, 45, 5, 5, 85}, {-3, 2, -3, 12, 7, 2}};
  for (const auto& t : triangles) {
    SCOPED_TRACE(std::to_string(t[0]) + "," + std::to_string(t[1]));
    const Case cases[] = {
        {t[0], t[1], 1},                                                // corner A
        {t[2], t[3], 0},                                                // corner B
        {t[4], t[5], 0},                                                // corner C
        {(t[0] * 2 + t[2] + t[4]) / 4, (t[1] * 2 + t[3] + t[5]) / 4, 1},  // inside
        {t[2] + (t[2] - t[0]), t[3] + (t[3] - t[1]), 0},                // beyond B
    };
    for (const Case& c : cases)
      EXPECT_EQ(Call("point_in_triangle", Reals({c.px, c.py, t[0], t[1], t[2], t[3], t[4], t[5]})), c.want)
          << c.px << "," << c.py;
  }
  // A triangle of zero area holds nothing, not even its corner.
  EXPECT_EQ(Call("point_in_triangle", Reals({0, 0, 0, 0, 5, 5, 10, 10})), 0);
}

TEST_F(GameShapesTest, RectangleInRectangleTestsOnlyTheSourceCorners) {
  struct Case {
    double s[4];
    double want;
  };
  const Case cases[] = {
      {{10, 10, 50, 40}, 1},  // equal to the destination
      {{20, 20, 30, 30}, 1},  // inside
      {{0, 0, 20, 20}, 2},    // one corner in
      {{0, 0, 100, 100}, 0},  // encloses the destination: no corner inside
      {{60, 60, 70, 70}, 0},  // apart
      {{50, 40, 80, 90}, 2},  // touching at a corner counts
  };
  for (const Case& c : cases)
    EXPECT_EQ(Call("rectangle_in_rectangle", Reals({c.s[0], c.s[1], c.s[2], c.s[3], 10, 10, 50, 40})), c.want)
        << c.s[0] << "," << c.s[1] << "," << c.s[2] << "," << c.s[3];
}

TEST_F(GameShapesTest, PointAndRectangleTestsAgainstRectanglesAndCircles) {
  EXPECT_EQ(Call("point_in_rectangle", Reals({5, 5, 0, 0, 10, 10})), 1);
  EXPECT_EQ(Call("point_in_rectangle", Reals({10, 0, 0, 0, 10, 10})), 1);
  EXPECT_EQ(Call("point_in_rectangle", Reals({5, 5, 10, 10, 0, 0})), 0) << "the corners are not swapped";
  EXPECT_EQ(Call("point_in_circle", Reals({3, 4, 0, 0, 5})), 1);
  EXPECT_EQ(Call("point_in_circle", Reals({3, 4.01, 0, 0, 5})), 0);
  // Rectangles against the circle of radius 10 about (0, 0).
  EXPECT_EQ(Call("rectangle_in_circle", Reals({-5, -5, 5, 5, 0, 0, 10})), 1);
  EXPECT_EQ(Call("rectangle_in_circle", Reals({0, 0, 20, 5, 0, 0, 10})), 2);
  EXPECT_EQ(Call("rectangle_in_circle", Reals({-20, -20, 20, 20, 0, 0, 10})), 2) << "encloses the circle";
  EXPECT_EQ(Call("rectangle_in_circle", Reals({8, 8, 20, 20, 0, 0, 10})), 0);
  // Rectangles against the triangle (0, 0), (100, 0), (0, 100).
  EXPECT_EQ(Call("rectangle_in_triangle", Reals({10, 10, 20, 20, 0, 0, 100, 0, 0, 100})), 1);
  EXPECT_EQ(Call("rectangle_in_triangle", Reals({40, 40, 60, 60, 0, 0, 100, 0, 0, 100})), 2);
  EXPECT_EQ(Call("rectangle_in_triangle", Reals({80, 80, 90, 90, 0, 0, 100, 0, 0, 100})), 0);
}

TEST_F(GameShapesTest, ATextArgumentCountsAsZero) {
  // The point ("x", "y") is (0, 0): inside the rectangle from (0, 0), outside the one from (1, 1).
  EXPECT_EQ(Call("point_in_rectangle", {Text("x"), Text("y"), Real(0), Real(0), Real(4), Real(4)}), 1);
  EXPECT_EQ(Call("point_in_rectangle", {Text("5"), Text("5"), Real(1), Real(1), Real(9), Real(9)}), 0);
  EXPECT_EQ(Call("point_in_circle", {Text("3"), Real(0), Real(3), Real(0), Real(1)}), 0);
  EXPECT_EQ(Call("point_in_circle", {Real(3), Real(0), Real(3), Real(0), Text("1")}), 1);
}

TEST_F(GameShapesTest, CollisionQueriesGiveTheFirstInstanceOrNone) {
  CInstance* box = Make(gametest::kBox, 100, 100);  // box 100 .. 115
  CInstance* wall = Make(gametest::kWall, 200, 100);
  EXPECT_EQ(Call("collision_point", box, nullptr, Reals({105, 105, COMMAND_TARGET_ALL, 0, 0})), box->id);
  EXPECT_EQ(Call("collision_point", box, nullptr, Reals({105, 105, COMMAND_TARGET_ALL, 0, 1})), -4) << "not me";
  EXPECT_EQ(Call("collision_rectangle", Reals({150, 90, 210, 110, COMMAND_TARGET_ALL, 0, 0})), wall->id);
  EXPECT_EQ(Call("collision_rectangle", Reals({150, 90, 210, 110, gametest::kBox, 0, 0})), -4);
  // The circle about (130, 108) with radius 16 reaches the box's right edge at 115 but not the wall.
  EXPECT_EQ(Call("collision_circle", Reals({130, 108, 16, COMMAND_TARGET_ALL, 0, 0})), box->id);
  EXPECT_EQ(Call("collision_circle", Reals({130, 108, 14, COMMAND_TARGET_ALL, 0, 0})), -4);
  EXPECT_EQ(Call("collision_ellipse", Reals({190, 90, 230, 130, gametest::kWall, 0, 0})), wall->id);
  EXPECT_EQ(Call("collision_line", Reals({0, 108, 300, 108, gametest::kWall, 0, 0})), wall->id);
  EXPECT_EQ(Call("collision_line", Reals({0, 0, 300, 0, COMMAND_TARGET_ALL, 0, 0})), -4);
}

}  // namespace

/*
 * Checks a single path: its control points, the polyline computed from them, and the positions,
 * edits, transforms and drawing that build on it. Most tests make a path with makePath, change it,
 * then compare its control points or its computed polyline with values worked out by hand. Speed
 * travels with the coordinates throughout and is interpolated as they are. Expected polylines are
 * compared right after a setter or edit, with no explicit recompute call between, so a change must
 * show at the next read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Drawing/Graphics_Draw.h"
#include "engine/world/Path/Path.h"

namespace {

struct Pt {
  float x, y, speed;
};

// A path built from points with the given kind, closed flag and precision.
CPath* makePath(std::vector<Pt> points, int kind, bool closed, int precision = 4) {
  // The caller owns the result and must delete it.
  CPath* p = new CPath;
  p->SetKind(kind);
  p->SetClosed(closed);
  p->SetPrecision(precision);
  for (const Pt& q : points) p->AddPoint(q.x, q.y, q.speed);
  return p;
}

// Copies the polyline into plain points, dropping the running length, so that expectPoints can
// compare it like control points.
std::vector<Pt> computed(const CPath& p) {
  std::vector<Pt> out;
  for (int i = 0; i < p.GetComputedCount(); ++i) {
    const PathComputedPoint& c = p.GetComputedPoints()[i];
    out.push_back({c.x, c.y, c.speed});
  }
  return out;
}

std::vector<Pt> controls(const CPath& p) {
  std::vector<Pt> out;
  for (int i = 0; i < p.GetNumber(); ++i) {
    PathPoint c = p.GetPoint(i);
    out.push_back({c.x, c.y, c.speed});
  }
  return out;
}

void expectPoints(const std::vector<Pt>& actual, const std::vector<Pt>& expected, float tolerance = 1e-4f) {
  // The assertion leaves this helper when the sizes differ, which keeps the loop from indexing
  // past the shorter list; the calling test carries on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
    EXPECT_NEAR(actual[i].speed, expected[i].speed, tolerance) << "point " << i;
  }
}

void expectPosition(PathPosition p, Pt expected) {
  EXPECT_NEAR(p.x, expected.x, 1e-4f);
  EXPECT_NEAR(p.y, expected.y, 1e-4f);
  EXPECT_NEAR(p.speed, expected.speed, 1e-4f);
}

TEST(Path, NewPathIsEmptyClosedStraightPrecisionFour) {
  CPath p;
  EXPECT_EQ(p.GetNumber(), 0);
  EXPECT_EQ(p.GetKind(), 0);
  EXPECT_TRUE(p.GetClosed());
  EXPECT_EQ(p.GetPrecision(), 4);
  EXPECT_EQ(p.GetLength(), 0.0f);
  // Without points there is nothing to interpolate, and each fraction gives the origin at speed
  // 100.
  for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) expectPosition(p.GetPosition(t), {0, 0, 100});
}

TEST(Path, StraightPolylineFollowsControlPointsAndClosesBackToTheFirst) {
  Pt a{0, 0, 100}, b{30, 0, 50}, c{30, 40, 200};
  CPath* closed = makePath({a, b, c}, 0, true);
  expectPoints(computed(*closed), {a, b, c, a});
  EXPECT_FLOAT_EQ(closed->GetLength(), 30 + 40 + 50);
  // Each computed point holds the distance travelled to reach it: 30 + 40 at the third point.
  EXPECT_FLOAT_EQ(closed->GetComputedPoints()[2].length, 70);
  closed->SetClosed(false);
  expectPoints(computed(*closed), {a, b, c});
  EXPECT_FLOAT_EQ(closed->GetLength(), 70);
  delete closed;
}

TEST(Path, SmoothPolylineSubdividesEachCornerCurve) {
  Pt a{0, 0, 0}, b{100, 0, 40}, c{100, 100, 200};
  CPath* p = makePath({a, b, c}, 1, false, 0);
  // Without subdivision the corner b leaves no point of its own; an open path still keeps its two
  // ends.
  expectPoints(computed(*p), {a, c});
  p->SetPrecision(1);
  // The curve (50,0) (100,0) (100,50) has its midpoint at (87.5, 12.5); speeds average like coordinates.
  expectPoints(computed(*p), {a, {87.5f, 12.5f, 55}, c});
  p->SetPrecision(2);
  // Each half of the curve is split once more. The first half runs (50,0) (75,0) (87.5,12.5), so
  // its midpoint has x = (50 + 2*75 + 87.5) / 4 = 71.875, and its speed is (20 + 2*30 + 55) / 4 =
  // 33.75.
  expectPoints(computed(*p), {a, {71.875f, 3.125f, 33.75f}, {87.5f, 12.5f, 55}, {96.875f, 28.125f, 83.75f}, c});
  delete p;
}

// Neighbours 8 units apart give curves so short that splitting stops after one midpoint, whatever
// the precision from 1 to 8. At corner (8,0) the curve runs from (4,0) to (8,4), with its midpoint
// at (7,1).
TEST(Path, SmoothPathOfCloseNeighboursEmitsOneMidpointPerCurve) {
  for (int precision = 1; precision <= 8; ++precision) {
    CPath* open = makePath({{0, 0, 100}, {8, 0, 100}, {8, 8, 100}, {16, 8, 100}}, 1, false, precision);
    // Two ends plus one midpoint for each of the two inner corners.
    EXPECT_EQ(open->GetComputedCount(), 2 + 2) << precision;
    CPath* closed = makePath({{0, 0, 100}, {8, 0, 100}, {8, 8, 100}, {0, 8, 100}}, 1, true, precision);
    // One midpoint per corner, starting at the second point's corner, then the first of them again.
    ASSERT_EQ(closed->GetComputedCount(), 5) << precision;
    expectPoints(computed(*closed), {{7, 1, 100}, {7, 7, 100}, {1, 7, 100}, {1, 1, 100}, {7, 1, 100}});
    delete open;
    delete closed;
  }
}

TEST(Path, SmoothPathEdgeCounts) {
  CPath* one = makePath({{5, 6, 70}}, 1, false);
  // A lone point serves as both start and end, so it appears twice.
  expectPoints(computed(*one), {{5, 6, 70}, {5, 6, 70}});
  CPath* two = makePath({{0, 0, 100}, {50, 0, 100}}, 1, false);
  // Two points have no inner corner, so smoothing adds nothing.
  expectPoints(computed(*two), {{0, 0, 100}, {50, 0, 100}});
  // A closed smooth path at precision 0 emits no curve points, so it has no polyline at all.
  CPath* closedFlat = makePath({{0, 0, 100}, {50, 0, 100}, {50, 50, 100}}, 1, true, 0);
  EXPECT_EQ(closedFlat->GetComputedCount(), 0);
  EXPECT_EQ(closedFlat->GetLength(), 0.0f);
  expectPosition(closedFlat->GetPosition(0.5f), {0, 0, 100});
  // A large curve at precision 8 is split at every level: 2^8 - 1 points between the ends.
  CPath* big = makePath({{0, 0, 100}, {100000, 0, 100}, {100000, 100000, 100}}, 1, false, 8);
  EXPECT_EQ(big->GetComputedCount(), 2 + 255);
  delete one;
  delete two;
  delete closedFlat;
  delete big;
}

TEST(Path, SettersNormaliseKindAndClampPrecision) {
  CPath p;
  struct Case {
    // Kind 1 alone is kept; the other values given become 0.
    int given, kind;
  } kinds[] = {{1, 1}, {2, 0}, {0, 0}, {-1, 0}};
  for (const Case& c : kinds) {
    p.SetKind(c.given);
    EXPECT_EQ(p.GetKind(), c.kind) << c.given;
  }
  struct Prec {
    // Precision is held to the range 0 to 8 at both ends.
    int given, stored;
  } precisions[] = {{12, 8}, {-3, 0}, {8, 8}, {0, 0}, {5, 5}};
  for (const Prec& c : precisions) {
    p.SetPrecision(c.given);
    EXPECT_EQ(p.GetPrecision(), c.stored) << c.given;
  }
}

TEST(Path, PositionAtFractions) {
  CPath* open = makePath({{0, 0, 50}, {10, 0, 150}}, 0, false);
  // Fractions below 0 or above 1 are held to the ends. At 0.25 of a length of 10, x is 2.5 and the
  // speed 50 + 0.25 * 100 = 75.
  struct Case {
    float t;
    Pt at;
  } cases[] = {{-1, {0, 0, 50}}, {0, {0, 0, 50}}, {0.25f, {2.5f, 0, 75}}, {0.5f, {5, 0, 100}},
               {1, {10, 0, 150}}, {3, {10, 0, 150}}};
  for (const Case& c : cases) expectPosition(open->GetPosition(c.t), c.at);
  EXPECT_FLOAT_EQ(open->GetX(0.5f), 5);
  EXPECT_FLOAT_EQ(open->GetY(0.5f), 0);
  EXPECT_FLOAT_EQ(open->GetSpeed(0.5f), 100);
  // Closing doubles the length to 20, so 0.5 is now the second point, 0.75 lies halfway back, and
  // 1 returns to the first point.
  open->SetClosed(true);
  expectPosition(open->GetPosition(0.5f), {10, 0, 150});
  expectPosition(open->GetPosition(0.75f), {5, 0, 100});
  expectPosition(open->GetPosition(1), {0, 0, 50});

  // Unequal segments: 10 then 30 long; a quarter of 40 is the corner.
  CPath* bent = makePath({{0, 0, 100}, {10, 0, 100}, {10, 30, 40}}, 0, false);
  expectPosition(bent->GetPosition(0.25f), {10, 0, 100});
  // 0.625 of 40 is 25, which is 15 into the segment of 30: halfway, so the speed falls from 100 to
  // 70.
  expectPosition(bent->GetPosition(0.625f), {10, 15, 70});
  // One computed point: every fraction gives it.
  CPath* single = makePath({{3, 4, 20}}, 0, false);
  expectPosition(single->GetPosition(0.5f), {3, 4, 20});
  // A zero-length step inside the polyline is skipped over.
  CPath* repeated = makePath({{0, 0, 100}, {0, 0, 0}, {20, 0, 200}}, 0, false);
  // The target distance of 10 lies in the step that starts at the second point, so the speed runs
  // from 0 to 200 and gives 100, not the 150 that starting from the first point would give.
  expectPosition(repeated->GetPosition(0.5f), {10, 0, 100});
  delete open;
  delete bent;
  delete single;
  delete repeated;
}

TEST(Path, PointEditsIgnoreIndicesOutsideThePath) {
  CPath p;
  // Left open so that the lengths below include no way back.
  p.SetClosed(false);
  EXPECT_EQ(p.AddPoint(0, 0, 100), 0);
  EXPECT_EQ(p.AddPoint(10, 0, 100), 1);
  // Inserting accepts 0 up to the count, the count itself meaning append; changing and deleting
  // stop one lower. With two points, 3 is therefore the first bad place to insert and 2 the first
  // bad one to change.
  p.InsertPoint(-1, 99, 99, 99);
  p.InsertPoint(3, 99, 99, 99);
  p.ChangePoint(2, 99, 99, 99);
  p.ChangePoint(-1, 99, 99, 99);
  p.DeletePoint(2);
  p.DeletePoint(-1);
  expectPoints(controls(p), {{0, 0, 100}, {10, 0, 100}});
  p.InsertPoint(0, -5, 0, 1);
  p.InsertPoint(3, 20, 0, 3);
  // The new point goes before the one at the given index, so 5 lands between 0 and 10.
  p.InsertPoint(2, 5, 0, 2);
  expectPoints(controls(p), {{-5, 0, 1}, {0, 0, 100}, {5, 0, 2}, {10, 0, 100}, {20, 0, 3}});
  EXPECT_FLOAT_EQ(p.GetLength(), 25);
  p.ChangePoint(4, 30, 0, 4);
  p.DeletePoint(0);
  expectPoints(controls(p), {{0, 0, 100}, {5, 0, 2}, {10, 0, 100}, {30, 0, 4}});
  EXPECT_FLOAT_EQ(p.GetLength(), 30);
  PathPoint outside = p.GetPoint(4);
  EXPECT_EQ(outside.x, 0.0f);
  EXPECT_EQ(outside.y, 0.0f);
  // An index outside the path reads as speed 1, unlike the 100 that an empty path gives for a
  // position.
  EXPECT_EQ(outside.speed, 1.0f);
  // Adds enough points to make the storage grow, then checks that the last one arrived.
  for (int i = 0; i < 40; ++i) p.AddPoint(static_cast<float>(i), 1, 100);
  EXPECT_EQ(p.GetNumber(), 44);
  EXPECT_FLOAT_EQ(p.GetPoint(43).x, 39);
  p.Clear();
  EXPECT_EQ(p.GetNumber(), 0);
  EXPECT_EQ(p.GetComputedCount(), 0);
  EXPECT_EQ(p.GetLength(), 0.0f);
  EXPECT_EQ(p.AddPoint(1, 2, 3), 0);
}

TEST(Path, TransformsWorkAboutTheBoundingBoxCentre) {
  const std::vector<Pt> start = {{0, 0, 10}, {10, 0, 20}, {10, 20, 30}};  // centre (5, 10)
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*apply)(CPath&);
    std::vector<Pt> expected;
  } cases[] = {
      {"shift", [](CPath& p) { p.Shift(3, -4); }, {{3, -4, 10}, {13, -4, 20}, {13, 16, 30}}},
      {"mirror", [](CPath& p) { p.Mirror(); }, {{10, 0, 10}, {0, 0, 20}, {0, 20, 30}}},
      {"flip", [](CPath& p) { p.Flip(); }, {{0, 20, 10}, {10, 20, 20}, {10, 0, 30}}},
      {"rotate 90", [](CPath& p) { p.Rotate(90); }, {{-5, 15, 10}, {-5, 5, 20}, {15, 5, 30}}},
      {"rotate 360", [](CPath& p) { p.Rotate(360); }, {{0, 0, 10}, {10, 0, 20}, {10, 20, 30}}},
      {"scale", [](CPath& p) { p.Scale(2, 0.5f); }, {{-5, 5, 10}, {15, 5, 20}, {15, 15, 30}}},
      {"reverse", [](CPath& p) { p.Reverse(); }, {{10, 20, 30}, {10, 0, 20}, {0, 0, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPath* p = makePath(start, 0, false);
    c.apply(*p);
    // The tolerance is wider here because rotation goes through sines and cosines. With the centre
    // at (5, 10), a turn by 90 takes the offset (-5, -10) to (-10, 5), so (0, 0) ends at (-5, 15).
    expectPoints(controls(*p), c.expected, 1e-3f);
    // The polyline follows at once.
    expectPoints(computed(*p), c.expected, 1e-3f);
    delete p;
  }
  CPath* one = makePath({{4, 5, 6}}, 0, false);
  one->Reverse();
  expectPoints(controls(*one), {{4, 5, 6}});
  delete one;
}

TEST(Path, AssignAndAppendCopyPoints) {
  CPath* source = makePath({{0, 0, 100}, {10, 0, 50}}, 1, false, 2);
  CPath target;
  target.AddPoint(99, 99, 99);
  // Assigning replaces the earlier point as well as kind, closed flag and precision.
  target.Assign(source);
  EXPECT_EQ(target.GetKind(), 1);
  EXPECT_FALSE(target.GetClosed());
  EXPECT_EQ(target.GetPrecision(), 2);
  expectPoints(controls(target), controls(*source));
  expectPoints(computed(target), computed(*source));
  // Assigning a path to itself must not clear the points before they are copied.
  target.Assign(&target);
  EXPECT_EQ(target.GetNumber(), 2);

  CPath empty;
  target.Append(nullptr);
  target.Append(&empty);
  EXPECT_EQ(target.GetNumber(), 2);
  target.Append(source);
  // Appending a path to itself doubles it from 4 to 8: the count has to be fixed before copying,
  // or the loop would chase its own growth.
  target.Append(&target);
  expectPoints(controls(target), {{0, 0, 100}, {10, 0, 50}, {0, 0, 100}, {10, 0, 50}, {0, 0, 100},
                                  {10, 0, 50}, {0, 0, 100}, {10, 0, 50}});
  delete source;
}

TEST(Path, DrawEmitsALineStripEveryFourUnits) {
  CPath* p = makePath({{10, 10, 100}, {18, 10, 100}}, 0, false);  // length 8: 2 segments
  // Reads back the primitive that drawing left behind. Speed is set to 0 so the expected lists can
  // do the same.
  auto vertices = [] {
    std::vector<Pt> out;
    for (int i = 0; i < GR_Draw_PrimitiveCount(); ++i) {
      float x, y;
      EXPECT_TRUE(GR_Draw_PrimitiveVertex(i, &x, &y));
      out.push_back({x, y, 0});
    }
    return out;
  };
  // With the last argument false the path is moved so its start falls on the given position; with
  // true the position is added to the path's own coordinates.
  p->Draw(100, 50, false);
  EXPECT_EQ(GR_Draw_PrimitiveKind(), 3);
  expectPoints(vertices(), {{100, 50, 0}, {104, 50, 0}, {108, 50, 0}});
  p->Draw(100, 50, true);
  expectPoints(vertices(), {{110, 60, 0}, {114, 60, 0}, {118, 60, 0}});

  // Segment counts round halves to even: 6 and 10 units both give 2 segments.
  for (float end : {16.0f, 20.0f}) {
    p->ChangePoint(1, end, 10, 100);
    p->Draw(0, 0, true);
    EXPECT_EQ(GR_Draw_PrimitiveCount(), 3) << end;
  }

  // Length 2 rounds to 0 segments: nothing is begun, so an earlier primitive stays as it was.
  GR_Draw_PrimitiveBegin(1, -1);
  GR_Draw_Vertex(-7, -7);
  p->ChangePoint(1, 12, 10, 100);
  p->Draw(0, 0, false);
  // Kind 1 with its single vertex is still there; a draw that began a strip would have replaced
  // it.
  EXPECT_EQ(GR_Draw_PrimitiveKind(), 1);
  EXPECT_EQ(GR_Draw_PrimitiveCount(), 1);

  // A long path is cut at the primitive's 1001 vertices.
  p->ChangePoint(1, 8010, 10, 100);  // 2000 segments
  p->Draw(0, 0, true);
  ASSERT_EQ(GR_Draw_PrimitiveCount(), 1001);
  float x, y;
  ASSERT_TRUE(GR_Draw_PrimitiveVertex(1000, &x, &y));
  // Vertex 1000 lies 1000 steps of 4 units along the path, which starts at x = 10.
  EXPECT_NEAR(x, 4010, 1e-2f);
  delete p;
}

}  // namespace

// Collision queries of instances against shapes, and the point and rectangle tests against rectangles,
// triangles and circles (all in single precision).
#include <algorithm>
#include <cmath>

#include "engine/builtins/Function/Function_Game_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_World.h"

namespace {

// The collision built-ins pass self and the converted shape to a Command_Collision function, and
// setFound turns the instance they get back into its id, or kNoInstance for null. The point and
// rectangle tests use no instance and compute from their arguments alone. The three rectangle
// tests share cornersResult, which takes the test for a single point as a callable and counts the
// corners that pass it.
constexpr double kNoInstance = -4.0;

void setFound(SValue& result, const CInstance* found) { Value_SetReal(&result, found ? found->id : kNoInstance); }

struct SPoint {
  float x;
  float y;
};

// Whether P lies in the triangle ABC by its barycentric coordinates: u >= 0, v >= 0 and u + v < 1, so
// corner A is inside and corners B and C are not. A triangle of zero area holds no point.
bool inTriangle(SPoint p, SPoint a, SPoint b, SPoint c) {
  // e runs from A to B, f from A to C and w from A to P. Solving w = u * f + v * e through dot
  // products gives u as the share along AC and v as the share along AB. With A (0,0), B (4,0), C
  // (0,4) and P (1,1), the denominator is 256 and u and v are both 64 / 256 = 0.25, so P is
  // inside.
  float ex = b.x - a.x, ey = b.y - a.y;
  float fx = c.x - a.x, fy = c.y - a.y;
  float wx = p.x - a.x, wy = p.y - a.y;
  float ee = ex * ex + ey * ey, ef = ex * fx + ey * fy, ff = fx * fx + fy * fy;
  float ew = ex * wx + ey * wy, fw = fx * wx + fy * wy;
  float denominator = ee * ff - ef * ef;
  // The denominator is 0 when the corners lie on one line, and dividing by it would give no usable
  // u and v.
  if (denominator == 0.0f) return false;
  float inv = 1.0f / denominator;
  float u = (ee * fw - ef * ew) * inv;
  float v = (ff * ew - ef * fw) * inv;
  // The strict test on the sum leaves out the edge BC: in the example above, (2,2) gives 0.5 + 0.5
  // and is outside. Points on AB and AC count, except at B and C.
  return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

// 0 when no corner passes, 1 when all four do, 2 when some do.
template <typename Test>
double cornersResult(float x1, float y1, float x2, float y2, Test inside) {
  const SPoint corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  int32_t in = 0;
  for (SPoint p : corners)
    if (inside(p)) ++in;
  // Corners that coincide are counted separately, so a rectangle shrunk to one point still reaches
  // 4 and gives 0 or 1, never 2.
  return in == 0 ? 0.0 : in == 4 ? 1.0 : 2.0;
}

}  // namespace

BUILTIN(F_CollisionPoint) {
  (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_CollisionPoint(self, a.Float(0), a.Float(1), a.Round(2), a.Flag(3), a.Flag(4)));
}

BUILTIN(F_CollisionRectangle) {
  (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_CollisionRectangle(self, a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Round(4),
                                              a.Flag(5), a.Flag(6)));
}

BUILTIN(F_CollisionCircle) {
  (void)other;
  SGameArgs a(argc, args);
  float x = a.Float(0), y = a.Float(1), r = a.Float(2);
  // The circle is passed as the ellipse that fills its bounding square: centre (50,40) with radius
  // 10 becomes 40,30 to 60,50.
  setFound(result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, a.Round(3), a.Flag(4), a.Flag(5)));
}

BUILTIN(F_CollisionEllipse) {
  (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_CollisionEllipse(self, a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Round(4),
                                            a.Flag(5), a.Flag(6)));
}

BUILTIN(F_CollisionLine) {
  (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_CollisionLine(self, a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Round(4),
                                         a.Flag(5), a.Flag(6)));
}

BUILTIN(F_PointInRectangle) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  float px = a.Float(0), py = a.Float(1);
  // All four edges count as inside. Only a hit is written, so on a miss result keeps the value it
  // came in with.
  if (a.Float(2) <= px && px <= a.Float(4) && a.Float(3) <= py && py <= a.Float(5)) Value_SetReal(&result, 1.0);
}

BUILTIN(F_PointInTriangle) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  // The point comes first, then the corners in the script's order. That order matters at the
  // corners themselves, as only the first one given counts as inside.
  bool inside = inTriangle({a.Float(0), a.Float(1)}, {a.Float(2), a.Float(3)}, {a.Float(4), a.Float(5)},
                           {a.Float(6), a.Float(7)});
  Value_SetReal(&result, inside ? 1.0 : 0.0);
}

BUILTIN(F_PointInCircle) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  float dx = a.Float(0) - a.Float(2), dy = a.Float(1) - a.Float(3);
  float distance = std::sqrt(dx * dx + dy * dy);
  // A point exactly on the circle counts, and a negative radius matches nothing because the
  // distance is at least 0. As in F_PointInRectangle, a miss leaves result alone.
  if (a.Float(4) >= distance) Value_SetReal(&result, 1.0);
}

BUILTIN(F_RectangleInRectangle) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  float dx1 = a.Float(4), dy1 = a.Float(5), dx2 = a.Float(6), dy2 = a.Float(7);
  // The corners of the first rectangle are tested against the second. For 5,5 to 15,15 against 0,0
  // to 10,10 only the corner (5,5) passes, which gives 2.
  Value_SetReal(&result, cornersResult(a.Float(0), a.Float(1), a.Float(2), a.Float(3), [&](SPoint p) {
                  return dx1 <= p.x && p.x <= dx2 && dy1 <= p.y && p.y <= dy2;
                }));
}

BUILTIN(F_RectangleInTriangle) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  SPoint t1{a.Float(4), a.Float(5)}, t2{a.Float(6), a.Float(7)}, t3{a.Float(8), a.Float(9)};
  // inTriangle's edge rules apply to each corner, so a corner lying on the edge from t2 to t3 does
  // not pass.
  Value_SetReal(&result, cornersResult(a.Float(0), a.Float(1), a.Float(2), a.Float(3),
                                       [&](SPoint p) { return inTriangle(p, t1, t2, t3); }));
}

BUILTIN(F_RectangleInCircle) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  float sx1 = a.Float(0), sy1 = a.Float(1), sx2 = a.Float(2), sy2 = a.Float(3);
  float cx = a.Float(4), cy = a.Float(5), rad = a.Float(6);
  float r2 = rad * rad;
  auto within = [&](SPoint p) {
    float dx = p.x - cx, dy = p.y - cy;
    return dx * dx + dy * dy <= r2;
  };
  // The point of the rectangle nearest the centre (the clamps assume sx1 <= sx2 and sy1 <= sy2).
  SPoint nearest{std::min(std::max(cx, sx1), sx2), std::min(std::max(cy, sy1), sy2)};
  // If even the nearest point is outside the circle, no point of the rectangle is within it.
  if (!within(nearest)) {
    Value_SetReal(&result, 0.0);
    return;
  }
  // The circle is known to reach the rectangle here, so a corner count of 0 also means partly
  // inside. A circle at (5,5) with radius 1 in the rectangle 0,0 to 10,10 holds no corner, yet the
  // answer is 2. Four corners within are enough for 1, because a circle that holds them holds
  // everything between them.
  Value_SetReal(&result, cornersResult(sx1, sy1, sx2, sy2, within) == 1.0 ? 1.0 : 2.0);
}

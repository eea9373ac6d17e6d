// The checks that keep script input away from the library's assertions, the 32-bit filter words, the
// contact filter, error reports and the assertion hook.
#include <cmath>
#include <cstdio>

#include "engine/code/Code_ErrorReport.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Services.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"

namespace {

// Screens numbers, polygons and prospective masses before they reach Box2D, which asserts on bad
// input instead of returning an error. It also widens collision filtering: PhysicsFilter_Set packs
// a 32-bit category and mask into a fixture's user data, and CRunnerContactFilter unpacks them for
// each candidate pair. The flag below decides whether assertion text is shown.
bool gHookInstalled = false;

// Box2D welds points closer than this (squared, metres).
constexpr float kWeldDistanceSquared = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
// The smallest polygon area let through (square metres): well above the library's own epsilon.
constexpr double kMinPolygonArea = 1.0e-5;

// Positive when the path o, a, b turns from the x axis towards the y axis, zero when the points
// are in line. Doubles keep the sign right for points close together but far from the origin.
double cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// The convex hull of the points (monotone chain, collinear points dropped); its vertex count.
int32_t hull(b2Vec2* p, int32_t n, b2Vec2* out) {
  // Sorts by x, then y, in the caller's array, which is left reordered.
  for (int32_t i = 1; i < n; ++i)
    for (int32_t j = i; j > 0 && (p[j].x < p[j - 1].x || (p[j].x == p[j - 1].x && p[j].y < p[j - 1].y)); --j)
      std::swap(p[j], p[j - 1]);
  int32_t k = 0;
  // First pass builds the lower chain, dropping a point as soon as the turn at it is not positive.
  for (int32_t i = 0; i < n; ++i) {
    while (k >= 2 && cross(out[k - 2], out[k - 1], p[i]) <= 0) --k;
    out[k++] = p[i];
  }
  // The second pass returns along the upper chain; t stops it from eating into the finished lower
  // one.
  for (int32_t i = n - 2, t = k + 1; i >= 0; --i) {
    while (k >= t && cross(out[k - 2], out[k - 1], p[i]) <= 0) --k;
    out[k++] = p[i];
  }
  // The start point is stored again at the end and is not counted: a unit square with an extra
  // point halfway along one side gives 4.
  return k > 1 ? k - 1 : k;
}

}  // namespace

bool Physics_Finite(float x) { return std::isfinite(x); }
bool Physics_Coordinate(float x) { return std::isfinite(x) && std::fabs(x) <= kMaxCoordinate; }
bool Physics_Magnitude(float x) { return std::isfinite(x) && std::fabs(x) <= kMaxMagnitude; }

// Follows the steps of Box2D's own polygon setup, welding, hull and area, so that what passes here
// also passes there.
bool Physics_PolygonUsable(const b2Vec2* points, int32_t count) {
  if (!points || count < 3 || count > b2_maxPolygonVertices) return false;
  b2Vec2 unique[b2_maxPolygonVertices];
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!Physics_Coordinate(points[i].x) || !Physics_Coordinate(points[i].y)) return false;
    bool keep = true;
    // Points nearer than the weld distance to one already kept are dropped, so a triangle with two
    // nearly equal corners fails the count below.
    for (int32_t j = 0; j < n && keep; ++j) keep = b2DistanceSquared(points[i], unique[j]) >= kWeldDistanceSquared;
    if (keep) unique[n++] = points[i];
  }
  if (n < 3) return false;
  b2Vec2 h[2 * b2_maxPolygonVertices + 2];
  int32_t m = hull(unique, n, h);
  if (m < 3) return false;
  // The library sums the area in floats from its first vertex: the terms must not cancel out.
  double area = 0.0, terms = 0.0;
  // Sums a fan of triangles from vertex 0 and yields twice the area: a unit square gives 1 + 1 =
  // 2.
  for (int32_t i = 1; i + 1 < m; ++i) {
    double ax = static_cast<double>(h[i].x) - h[0].x, ay = static_cast<double>(h[i].y) - h[0].y;
    double bx = static_cast<double>(h[i + 1].x) - h[0].x, by = static_cast<double>(h[i + 1].y) - h[0].y;
    area += ax * by - ay * bx;
    terms += std::fabs(ax * by) + std::fabs(ay * bx);
  }
  // The first test refuses tiny polygons, the second long slivers whose large products almost
  // cancel.
  return area * 0.5 > kMinPolygonArea && area > terms * 1.0e-4;
}

// Works out the mass the body would have after the change, without altering it. Only dynamic
// bodies carry mass, so others pass at once. A negative fixedRotation means the body's present
// setting.
bool Physics_MassSafe(const b2Body* body, const SMassChange& change) {
  if (!body || body->GetType() != b2_dynamicBody) return true;
  bool fixed = change.fixedRotation < 0 ? body->IsFixedRotation() : change.fixedRotation != 0;
  float mass = 0.0f, inertia = 0.0f;
  b2Vec2 centre(0.0f, 0.0f);
  double absInertia = 0.0;
  auto add = [&](const b2Shape* shape, float density) {
    // Box2D skips fixtures of zero density too, so they must not count here.
    if (density == 0.0f) return;
    b2MassData md;
    shape->ComputeMass(&md, density);
    mass += md.mass;
    centre += md.mass * md.center;
    inertia += md.I;
    absInertia += std::fabs(static_cast<double>(md.I));
  };
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    if (f == change.removed) continue;
    add(f->GetShape(), f == change.changed ? change.changedDensity : f->GetDensity());
  }
  if (change.addedShape) add(change.addedShape, change.addedDensity);
  if (!std::isfinite(mass) || !std::isfinite(inertia)) return false;
  if (mass > 0.0f) {
    if (mass < kMinMass || mass > kMaxMass) return false;
    // Turns the weighted sum into the centre of mass: masses of 1 at x 0 and x 2 sum to 2, and
    // divided by 2 give 1.
    centre *= 1.0f / mass;
  }
  if (inertia > 0.0f && !fixed) {
    // Shape inertia is about the body origin, so the share due to the centre's distance is taken
    // off: 20 with mass 2 and centre (3, 0) leaves 20 - 18 = 2.
    double rest = static_cast<double>(inertia) - static_cast<double>(mass) * b2Dot(centre, centre);
    // Within float rounding of zero the library's own sum may come out at or below zero.
    if (!(rest > absInertia * 1.0e-5) || rest < kMinInertia || rest > kMaxInertia) return false;
  }
  return true;
}

bool Physics_Unlocked(const CPhysicsWorld* world) { return world && world->world && !world->world->IsLocked(); }

uint32_t PhysicsFilter_Category(const b2Fixture* fixture) {
  return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}

uint32_t PhysicsFilter_Mask(const b2Fixture* fixture) {
  return static_cast<uint32_t>(static_cast<uint64_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) >> 32);
}

void PhysicsFilter_Set(b2Fixture* fixture, uint32_t category, uint32_t mask, int16_t group) {
  // The mask takes the upper half, which needs a 64-bit pointer: mask 5 and category 2 give
  // 0x0000000500000002.
  uintptr_t words = static_cast<uintptr_t>((static_cast<uint64_t>(mask) << 32) | category);
  const b2Filter& now = fixture->GetFilterData();
  // Filtering the fixture's contacts again is only needed when something changed.
  if (fixture->GetUserData().pointer == words && now.groupIndex == group && now.categoryBits == 0xFFFF &&
      now.maskBits == 0xFFFF)
    return;
  // Stored before SetFilterData, so that the filtering it triggers reads the new words.
  fixture->GetUserData().pointer = words;
  b2Filter filter;
  filter.categoryBits = 0xFFFF;
  filter.maskBits = 0xFFFF;
  filter.groupIndex = group;
  fixture->SetFilterData(filter);  // makes the world filter its contacts again
}

// A shared non-zero group settles it alone: 3 with 3 collide, -3 with -3 do not. Otherwise each
// fixture's mask must accept the other's category; one side agreeing is not enough.
bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  int16_t groupA = a->GetFilterData().groupIndex;
  if (groupA == b->GetFilterData().groupIndex && groupA != 0) return groupA > 0;
  return (PhysicsFilter_Mask(a) & PhysicsFilter_Category(b)) != 0 &&
         (PhysicsFilter_Category(a) & PhysicsFilter_Mask(b)) != 0;
}

void Physics_RotateOffset(float a, float* x, float* y) {
  if (*x == 0.0f && *y == 0.0f) return;
  float c = std::cos(a), s = std::sin(a);
  // Both results are computed before either is written, since each needs the old x and y.
  float rx = *x * c - *y * s;
  float ry = *x * s + *y * c;
  *x = rx;
  *y = ry;
}

CPhysicsWorld* Physics_CurrentWorld() {
  CRoom* room = Room_GetCurrent();
  return room ? room->physicsWorld : nullptr;
}

void Physics_Report(const char* text) { Error_ShowRuntime(text, false); }

void Physics_Assert(const char* text) {
  // Until the hook is installed, assertion text is dropped silently.
  if (!gHookInstalled) return;
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%s %s", text, "");
  Error_ShowRuntime(buffer, false);
}

void Physics_InstallAssertHook() { gHookInstalled = true; }

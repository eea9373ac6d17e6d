/*
 * Checks how an instance computes its bounding box, answers point, rectangle, ellipse, line and
 * instance collisions, and turns an object's shape into a physics fixture. Sprite data comes from
 * fake functions installed through the sprite hooks: one supplies frames, origin and box, the
 * others stand in for pixel masks by returning gMaskAnswer and logging to gCalls. The log shows
 * whether a test went past the boxes to the mask, and with which coordinates. The fixture resets
 * answer and log before each test and removes the hooks afterwards. The skeleton test replaces
 * entries of the same hook table while it is installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/code/Code_Error.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/world/Object/Object.h"
#include "engine/physics/Physics_Object.h"

namespace {

// Sprites of the tests: 0 a 16 x 16 frame with box 0..15 and origin 0; 1 the same centred (origin 8, 8)
// and precise; 2 a sprite without frames. Mask tests answer from gMaskAnswer and log their calls.
bool gMaskAnswer = false;
// Compared as a whole, so an extra, missing or reordered mask call fails a test.
std::vector<std::string> gCalls;

// Box edges are inclusive: 0..15 is 16 pixels. Any index outside 0..2, such as -1, has no
// information. The last two flags are precise and skeleton.
bool fakeInfo(int32_t index, SSpriteCollisionInfo* out) {
  if (index < 0 || index > 2) return false;
  *out = {index == 2 ? 0 : 1, index == 1 ? 8 : 0, index == 1 ? 8 : 0, 0, 0, 15, 15, index == 1, false};
  return true;
}
bool fakePoint(int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t px, int32_t py) {
  gCalls.push_back("point " + std::to_string(px) + "," + std::to_string(py));
  return gMaskAnswer;
}
bool fakeRect(int32_t, const SSpritePlacement&, const SInstanceBox&, const SInstanceBox& r) {
  gCalls.push_back("rect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                   "," + std::to_string(r.bottom));
  return gMaskAnswer;
}
bool fakeEllipse(int32_t, const SSpritePlacement&, const SInstanceBox&, const SInstanceBox&) {
  gCalls.push_back("ellipse");
  return gMaskAnswer;
}
// Logs the end points as received, which shows how the caller clipped the line.
bool fakeLine(int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gCalls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                   std::to_string(y2));
  return gMaskAnswer;
}
bool fakePrecise(int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t, const SSpritePlacement&,
                 const SInstanceBox&) {
  gCalls.push_back("precise");
  return gMaskAnswer;
}

class Collisions : public testing::Test {
 protected:
  void SetUp() override {
    // Starting from the current table keeps the entries that are not replaced here.
    SInstanceSpriteHooks s = Instance_SpriteHooks();
    s.info = fakeInfo;
    s.point = fakePoint;
    s.rectangle = fakeRect;
    s.ellipse = fakeEllipse;
    s.line = fakeLine;
    s.precise = fakePrecise;
    m_services = s;
    Instance_SetSpriteHooks(&m_services);
    gCalls.clear();
    gMaskAnswer = false;
    Object_Init();
  }
  // Tests delete their own instances before this runs, while the hooks and objects are still in
  // place.
  void TearDown() override {
    Instance_SetSpriteHooks(nullptr);
    Object_Free();
    Error_ResetState();
  }
  // An instance of no object showing a sprite.
  static CInstance* make(float x, float y, int32_t sprite) {
    // Object 99 does not exist, so nothing is inherited from an object, and the final false keeps
    // the instance out of the object lists.
    CInstance* i = new CInstance(x, y, 100001, 99, false);
    // With no mask of its own the instance collides with the sprite it shows.
    i->mask_index = -1;
    i->SetSpriteIndex(sprite);
    return i;
  }
  // Lives in the fixture because the hooks are installed by address; later changes to an entry
  // take effect at once.
  SInstanceSpriteHooks m_services{};
};

TEST_F(Collisions, BoundingBoxAtAngleZero) {
  struct Case {
    float x, y, xs, ys;
    int32_t sprite;
    SInstanceBox box;
  };
  // A negative scale mirrors about the origin: at x 100 the box becomes 84..99. Scales 2 and 0.5
  // give 32 x 8 pixels, so 100..131 and 50..57. Without a sprite the box is the position with its
  // fraction dropped, 10.7 to 10 and -3.2 to -3. With a sprite, 10.5 and 20.5 give 10 and 20,
  // where rounding halves up would give 11 and 21.
  for (Case c : {Case{100, 50, 1, 1, 0, {100, 50, 115, 65}}, Case{100, 50, -1, 1, 0, {84, 50, 99, 65}},
                 Case{100, 50, 1, -1, 0, {100, 34, 115, 49}}, Case{100, 50, 2, 0.5f, 0, {100, 50, 131, 57}},
                 Case{100, 50, 1, 1, 1, {92, 42, 107, 57}}, Case{10.7f, -3.2f, 1, 1, -1, {10, -3, 10, -3}},
                 Case{10.5f, 20.5f, 1, 1, 0, {10, 20, 25, 35}}}) {
    CInstance* i = make(c.x, c.y, c.sprite);
    i->SetImageXScale(c.xs);
    i->SetImageYScale(c.ys);
    const SInstanceBox& b = i->GetBoundingBox();
    EXPECT_EQ(b.left, c.box.left) << c.x << " " << c.xs << " " << c.sprite;
    EXPECT_EQ(b.top, c.box.top) << c.x << " " << c.xs << " " << c.sprite;
    EXPECT_EQ(b.right, c.box.right) << c.x << " " << c.xs << " " << c.sprite;
    EXPECT_EQ(b.bottom, c.box.bottom) << c.x << " " << c.xs << " " << c.sprite;
    // Asking for the box also clears the dirty flag and brings precise up to date with the
    // collision sprite.
    EXPECT_FALSE(i->bboxDirty);
    EXPECT_EQ(i->precise, c.sprite == 1);
    delete i;
  }
}

TEST_F(Collisions, BoundingBoxRotated) {
  CInstance* i = make(100, 100, 0);
  i->SetImageAngle(90);
  // Turned a quarter counter-clockwise about the origin: x 100..115, y 84..99.
  const SInstanceBox& b = i->GetBoundingBox();
  EXPECT_EQ(b.left, 100);
  EXPECT_EQ(b.right, 115);
  EXPECT_EQ(b.top, 84);
  EXPECT_EQ(b.bottom, 99);
  // At 45 degrees a side of 16 spans 11.31 on each axis, so the corners reach x 100..122.63 and y
  // 88.69..111.31. Rounded to the nearest pixel, with one taken off the far edges, that is
  // 100..122 and 89..110.
  i->SetImageAngle(45);
  const SInstanceBox& d = i->GetBoundingBox();
  EXPECT_EQ(d.left, 100);
  EXPECT_EQ(d.right, 122);
  EXPECT_EQ(d.top, 89);
  EXPECT_EQ(d.bottom, 110);
  delete i;
}

// A position beyond +-2^30 pixels, an infinite one included, pins the box at that side of the limit; a
// NaN position keeps the box the instance had.
TEST_F(Collisions, BoxesOfPositionsThatAreNotFiniteStayFinite) {
  constexpr int32_t kLimit = 1 << 30;
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y, angle;
    int32_t sprite;
    SInstanceBox box;
  };
  // Each axis is limited by itself: an infinite x puts left and right both on the limit while top
  // and bottom stay 50 and 65. The last case shows that rotation does not carry the infinity into
  // y, which keeps the 89..110 of a finite position.
  for (Case c : {Case{inf, 50, 0, 0, {kLimit, 50, kLimit, 65}}, Case{-inf, 50, 0, 0, {-kLimit, 50, -kLimit, 65}},
                 Case{1e30f, -1e30f, 0, 0, {kLimit, -kLimit, kLimit, -kLimit}},
                 Case{3e9f, 50, 0, 0, {kLimit, 50, kLimit, 65}}, Case{inf, -inf, 0, -1, {kLimit, -kLimit, kLimit, -kLimit}},
                 Case{inf, 100, 45, 0, {kLimit, 89, kLimit, 110}}}) {
    CInstance* i = make(c.x, c.y, c.sprite);
    i->SetImageAngle(c.angle);
    const SInstanceBox& b = i->GetBoundingBox();
    EXPECT_EQ(b.left, c.box.left) << c.x << " " << c.y << " " << c.angle;
    EXPECT_EQ(b.top, c.box.top) << c.x << " " << c.y << " " << c.angle;
    EXPECT_EQ(b.right, c.box.right) << c.x << " " << c.y << " " << c.angle;
    EXPECT_EQ(b.bottom, c.box.bottom) << c.x << " " << c.y << " " << c.angle;
    delete i;
  }
  CInstance* i = make(100, 50, 0);
  // The box has to be computed once here, since it is the one a NaN position must leave in place.
  i->GetBoundingBox();
  for (float nan : {std::nanf(""), -std::nanf("")}) {
    i->SetPosition(nan, 50);
    const SInstanceBox& b = i->GetBoundingBox();
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.top, 50);
    EXPECT_EQ(b.right, 115);
    EXPECT_EQ(b.bottom, 65);
  }
  CInstance* far = make(inf, inf, 0);
  CInstance* near = make(100, 50, 0);
  // The far box is pinned at the limit, well beyond 115, so the two do not meet.
  EXPECT_FALSE(far->CollisionInstance(near, true));
  for (CInstance* d : {i, far, near}) delete d;
}

TEST_F(Collisions, PointsAndRectangles) {
  CInstance* i = make(100, 50, 0);  // box 100..115 x 50..65
  EXPECT_TRUE(i->CollisionPoint(115, 50, false));
  // The last column, 115, extends up to but not including 116, so 115.9 still hits.
  EXPECT_TRUE(i->CollisionPoint(115.9f, 65.9f, false));
  EXPECT_FALSE(i->CollisionPoint(116, 50, false));
  EXPECT_FALSE(i->CollisionPoint(99.9f, 50, false));
  EXPECT_FALSE(i->CollisionPoint(100, 66, false));
  // The corners may come in either order; 115.5 falls within the last pixel on x, and 65.5 on y.
  EXPECT_TRUE(i->CollisionRectangle(116, 66, 115.5f, 65.5f, false));
  EXPECT_FALSE(i->CollisionRectangle(116, 66, 120, 70, false));
  EXPECT_FALSE(i->CollisionRectangle(0, 0, 99.5f, 49, false));
  // Not precise: no mask test even when asked.
  EXPECT_TRUE(i->CollisionPoint(105, 55, true));
  // The empty log proves that the boxes alone decided all the tests above.
  EXPECT_TRUE(gCalls.empty());
  // A destroyed instance meets nothing, though its record exists until it is deleted.
  Instance_MarkDestroyed(i);
  EXPECT_FALSE(i->CollisionPoint(105, 55, false));
  EXPECT_FALSE(i->CollisionRectangle(0, 0, 200, 200, false));
  delete i;

  // Without a sprite the point test fails while a rectangle over the position meets the box.
  CInstance* bare = make(30.5f, 40.5f, -1);
  EXPECT_FALSE(bare->CollisionPoint(30.5f, 40.5f, false));
  EXPECT_TRUE(bare->CollisionRectangle(29, 39, 31, 41, false));
  delete bare;
  CInstance* empty = make(0, 0, 2);
  // The point lies inside the sprite's 0..15 box, so it is the lack of frames that makes the test
  // fail.
  EXPECT_FALSE(empty->CollisionPoint(1, 1, false));
  delete empty;

  // A precise sprite asks the mask, with rounded coordinates.
  CInstance* p = make(100, 100, 1);  // box 92..107
  // The point is inside the box, so the mask's answer decides; without the precise flag the next
  // call succeeds and logs nothing.
  EXPECT_FALSE(p->CollisionPoint(95.5f, 96.5f, true));
  EXPECT_TRUE(p->CollisionPoint(95.5f, 96.5f, false));
  gMaskAnswer = true;
  EXPECT_TRUE(p->CollisionRectangle(90.4f, 90.6f, 94.5f, 93.5f, true));
  // Halves round to the even number: 95.5 and 96.5 both become 96, while 94.5 and 93.5 both become
  // 94.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"point 96,96", "rect 90,91,94,94"}));
  delete p;
}

// A box corner counts when its offsets from the centre, each divided by the radius and squared,
// add up to less than 1. For 80..101 the centre is 90.5 and the radius 10.5: corner (100, 100) is
// 9.5 away on both axes, giving about 1.64, a miss. For 50..112 the offsets are 19 against a
// radius of 31, giving about 0.75, a hit.
TEST_F(Collisions, Ellipses) {
  CInstance* i = make(100, 100, 0);  // box 100..115
  // The ellipse inscribed in 80..101 x 80..101 misses the box corner (100, 100) that its rectangle meets.
  EXPECT_FALSE(i->CollisionEllipse(80, 80, 101, 101, false));
  EXPECT_TRUE(i->CollisionRectangle(80, 80, 101, 101, false));
  // A larger ellipse contains the corner.
  EXPECT_TRUE(i->CollisionEllipse(50, 50, 112, 112, false));
  // The centre within the x-range needs no corner.
  EXPECT_TRUE(i->CollisionEllipse(100, 60, 110, 100.5f, false));
  // A degenerate ellipse is a rectangle.
  EXPECT_TRUE(i->CollisionEllipse(105, 90, 105.2f, 120, false));
  // Radii of zero do not fail.
  EXPECT_FALSE(i->CollisionEllipse(99, 99, 100, 100, false));
  delete i;
  CInstance* p = make(100, 100, 1);
  // The ellipse reaches the box, but the mask answers no and has the last word.
  EXPECT_FALSE(p->CollisionEllipse(90, 90, 110, 110, true));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"ellipse"}));
  delete p;
}

TEST_F(Collisions, LinesAreClippedToTheBox) {
  CInstance* i = make(100, 100, 0);  // box 100..115 x 100..115
  EXPECT_TRUE(i->CollisionLine(90, 90, 120, 120, false));
  EXPECT_TRUE(i->CollisionLine(120, 120, 90, 90, false));
  // Passes above the box inside its x-range: both clipped ends lie above the top.
  EXPECT_FALSE(i->CollisionLine(90, 95, 130, 99, false));
  EXPECT_FALSE(i->CollisionLine(90, 116, 130, 130, false));
  // A vertical line has no slope to divide by and must still be handled.
  EXPECT_TRUE(i->CollisionLine(108, 0, 108, 200, false));
  EXPECT_FALSE(i->CollisionLine(0, 0, 50, 50, false));
  delete i;
  CInstance* p = make(100, 100, 1);  // box 92..107
  gMaskAnswer = true;
  EXPECT_TRUE(p->CollisionLine(80, 100, 120, 100, true));
  // Only the part over the box goes to the mask: 80..120 is cut to 92..108, ending one past the
  // right edge of 107.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"line 92,100,108,100"}));
  delete p;
}

TEST_F(Collisions, InstancesMeetWhenBoxesOverlap) {
  CInstance* a = make(100, 100, 0);
  // Its box starts at 115, the last pixel of a's box, so the two share a single pixel; c starts at
  // 116 and only touches.
  CInstance* b = make(115, 115, 0);
  CInstance* c = make(116, 100, 0);
  // Positioned inside a's box, so only its missing sprite can explain why the two do not meet.
  CInstance* bare = make(105, 105, -1);
  EXPECT_TRUE(a->CollisionInstance(b, false));
  // Precision is requested, but neither sprite is precise, so the mask is not asked.
  EXPECT_TRUE(b->CollisionInstance(a, true));
  EXPECT_FALSE(a->CollisionInstance(c, false));
  EXPECT_FALSE(a->CollisionInstance(a, false));
  EXPECT_FALSE(a->CollisionInstance(nullptr, false));
  EXPECT_FALSE(a->CollisionInstance(bare, false));
  Instance_MarkDestroyed(b);
  EXPECT_FALSE(a->CollisionInstance(b, false));
  // Box 102..117 overlaps a's. One precise sprite of the two is enough to bring in the mask when
  // precision is requested.
  CInstance* p = make(110, 110, 1);
  EXPECT_TRUE(a->CollisionInstance(p, false));
  EXPECT_FALSE(a->CollisionInstance(p, true));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"precise"}));
  for (CInstance* i : {a, b, c, bare, p}) delete i;
}

TEST_F(Collisions, MaskIndexChoosesTheCollisionSprite) {
  CInstance* i = make(100, 100, 0);
  i->SetMaskIndex(1);
  EXPECT_EQ(i->CollisionSprite(), 1);
  // The mask sprite's origin of 8 moves the left edge from 100 to 92, so changing the mask must
  // make the box recompute.
  EXPECT_EQ(i->GetBoundingBox().left, 92);
  EXPECT_TRUE(i->precise);
  i->SetMaskIndex(-1);
  EXPECT_EQ(i->GetBoundingBox().left, 100);
  // image_index past the frames is reset when the sprite changes.
  i->image_index = 3;
  // Sprite 1 has a single frame, so index 3 no longer names one and goes back to 0.
  i->SetSpriteIndex(1);
  EXPECT_EQ(i->image_index, 0);
  EXPECT_EQ(i->GetImageNumber(), 1);
  i->SetSpriteIndex(-1);
  EXPECT_EQ(i->GetImageNumber(), 0);
  delete i;
}

TEST_F(Collisions, PhysicsFixtureFromTheObjectShape) {
  CObject* circle = Object_Get(Object_Add());
  circle->SetName("oBall");
  circle->usesPhysics = true;
  circle->shape = PHYSICS_SHAPE_CIRCLE;
  circle->pointCount = 2;
  circle->points = static_cast<SObjectPoint*>(MEM_ALLOC(2 * sizeof(SObjectPoint)));
  // The second point's x is the circle's radius in pixels, before scaling.
  circle->points[1] = {10, 0};
  circle->friction = 0.4f;
  CInstance* i = new CInstance(0, 0, 100001, circle->index, false);
  i->SetImageXScale(-2);
  i->SetImageYScale(-2);
  SPhysicsFixtureDesc f;
  ASSERT_TRUE(i->BuildPhysicsFixture(0.1f, &f));
  // 10 pixels x scale 2 x 0.1 per pixel; the sign of the scale is ignored.
  EXPECT_FLOAT_EQ(f.radius, 2);
  EXPECT_FLOAT_EQ(f.friction, 0.4f);
  // With axes at 2 and 1 the fixture is still built, using the 1: 10 x 1 x 0.1 = 1, together with
  // a warning.
  i->SetImageYScale(1);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(i->BuildPhysicsFixture(0.1f, &f));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(f.radius, 1);
  EXPECT_NE(out.find("Image scale for physics object using circle collision should not vary across axes: oBall"),
            std::string::npos)
      << out;
  // A circle needs its second point; without it the build reports the shape and returns false.
  circle->pointCount = 1;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(i->BuildPhysicsFixture(0.1f, &f));
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Corrupt shape data for oBall"), std::string::npos) << out;
  circle->pointCount = 2;

  // A mirrored polygon takes its points from last to first.
  circle->shape = PHYSICS_SHAPE_BOX;
  // Points (1, 2) and (10, 0) mirror to (-1, 2) and (-10, 0). Mirroring flips the winding of a
  // polygon, and reversing the order restores it, so (-10, 0) comes first.
  circle->points[0] = {1, 2};
  i->SetImageXScale(-1);
  ASSERT_TRUE(i->BuildPhysicsFixture(1, &f));
  ASSERT_EQ(f.pointCount, 2);
  EXPECT_FLOAT_EQ(f.pointX[0], -10);
  EXPECT_FLOAT_EQ(f.pointX[1], -1);
  EXPECT_FLOAT_EQ(f.pointY[1], 2);
  // Without a world nothing is built.
  i->CreatePhysicsFixture(nullptr);
  EXPECT_EQ(i->PhysicsBody(), nullptr);
  delete i;
}

// Sprite 3 is a skeleton sprite whose state gives the box 10..19 x 20..29 at any pose.
struct FakeSkeleton {
  int32_t sprite;
};
// States alive: creating and copying add one, freeing takes one away, so 0 at the end means each
// was freed once.
int gSkeletons = 0;
bool skeletonInfo(int32_t index, SSpriteCollisionInfo* out) {
  // Other indices keep their usual meaning, so ordinary sprites can be mixed with the skeleton
  // one.
  if (index != 3) return fakeInfo(index, out);
  *out = {1, 0, 0, 0, 0, 15, 15, false, true};
  return true;
}
CSkeletonInstance* skeletonCreate(int32_t sprite) {
  ++gSkeletons;
  // The engine sees only an opaque pointer; each fake casts it back to FakeSkeleton before using
  // it.
  return reinterpret_cast<CSkeletonInstance*>(new FakeSkeleton{sprite});
}
CSkeletonInstance* skeletonCopy(const CSkeletonInstance* other) {
  ++gSkeletons;
  return reinterpret_cast<CSkeletonInstance*>(new FakeSkeleton(*reinterpret_cast<const FakeSkeleton*>(other)));
}
void skeletonFree(CSkeletonInstance* s) {
  --gSkeletons;
  delete reinterpret_cast<FakeSkeleton*>(s);
}
int32_t skeletonFrames(CSkeletonInstance*) { return 30; }
bool skeletonBox(CSkeletonInstance*, SInstanceBox* out, const SSpritePlacement&) {
  *out = {10, 20, 19, 29};
  return true;
}
bool skeletonSprite(CSkeletonInstance*, const SSpritePlacement&, int32_t sprite, const SSpritePlacement&,
                    const SInstanceBox&) {
  // Logs the ordinary sprite the skeleton is tested against.
  gCalls.push_back("skeleton-sprite " + std::to_string(sprite));
  return gMaskAnswer;
}

TEST_F(Collisions, SkeletonStatesGiveTheirBoxesAndTests) {
  // Must be set before an instance takes sprite 3, because that is when its skeleton state is
  // created.
  m_services.info = skeletonInfo;
  m_services.skeletonCreate = skeletonCreate;
  m_services.skeletonCopy = skeletonCopy;
  m_services.skeletonFree = skeletonFree;
  m_services.skeletonFrames = skeletonFrames;
  m_services.skeletonBox = skeletonBox;
  m_services.skeletonSprite = skeletonSprite;
  CInstance* s = make(0, 0, 3);
  ASSERT_NE(s->Skeleton(), nullptr);
  // The count comes from the skeleton state, not from the single frame in the sprite's
  // information; the box edge of 10 likewise differs from the sprite's 0.
  EXPECT_EQ(s->GetImageNumber(), 30);
  EXPECT_EQ(s->GetBoundingBox().left, 10);
  // A skeleton counts as precise although its sprite's precise flag is false.
  EXPECT_TRUE(s->precise);
  CInstance* copy = make(0, 0, -1);
  copy->CopyFrom(s, false);
  EXPECT_NE(copy->Skeleton(), nullptr);
  // A copy owns a state of its own; sharing one would free it twice when both instances are
  // deleted.
  EXPECT_NE(copy->Skeleton(), s->Skeleton());
  EXPECT_EQ(gSkeletons, 2);

  CInstance* other = make(15, 25, 1);  // precise, box 7..22 x 17..32
  EXPECT_TRUE(s->CollisionInstance(other, false));
  // The skeleton's hook is used even when the ordinary instance asks, and it still receives sprite
  // 1 as the other side.
  EXPECT_FALSE(other->CollisionInstance(s, true));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"skeleton-sprite 1"}));
  // Changing to an ordinary sprite frees the state.
  s->SetSpriteIndex(0);
  EXPECT_EQ(s->Skeleton(), nullptr);
  EXPECT_EQ(gSkeletons, 1);
  // The box comes from sprite 0 again, at position 0.
  EXPECT_EQ(s->GetBoundingBox().left, 0);
  delete s;
  delete copy;
  delete other;
  EXPECT_EQ(gSkeletons, 0);
}

}  // namespace

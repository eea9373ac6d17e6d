// The skeleton kit on its own: key curves, holding and looping, cross-fading between animations, the
// bone hierarchy in y-down mode, bounding polygons, and the refusal of malformed atlas and skeleton texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/assets/Skeleton/Skeleton_Animation.h"
#include "engine/assets/Skeleton/Skeleton_Atlas.h"
#include "engine/assets/Skeleton/Skeleton_Json.h"
#include "engine/assets/Skeleton/Skeleton_Pose.h"

namespace {

using namespace SkeletonKit;

// Atlases and skeletons are parsed from texts in memory, posed, and compared with values worked
// out by hand. This text feeds atlas(), read() resolves a skeleton's JSON against the result, and
// the tests then apply animations to a Skeleton built on that data. Its 16 x 16 page holds a
// single region, "box", so the region attachments in the JSON texts have to refer to that name to
// load.
const char kAtlas[] = "page.png\nsize: 16, 16\nbox\n  xy: 0, 0\n  size: 8, 8\n";

std::unique_ptr<Atlas> atlas() {
  std::string error;
  // The length leaves out the literal's terminating zero, which is not part of the atlas text.
  auto a = Atlas::FromText(kAtlas, sizeof kAtlas - 1, "", nullptr, &error);
  EXPECT_TRUE(a) << error;
  return a;
}

// Passing an error string means the caller expects a refusal: the message is handed over and
// nothing is checked here. Without one, a failed read fails the test and prints the reason.
std::unique_ptr<SkeletonData> read(const Atlas& a, const std::string& json, std::string* error = nullptr) {
  std::string e;
  auto d = ReadSkeletonJson(json.data(), json.size(), a, &e);
  if (error) *error = e;
  else EXPECT_TRUE(d) << e;
  return d;
}

// One bone "b" under the root, turned by the animations given.
std::string oneBone(const std::string& animations) {
  // The argument lands between the braces of "animations", so it must be a comma-separated list of
  // members without braces of its own. In the setup pose "b" stands at x 10 with no rotation, and
  // as the second bone it has index 1.
  return R"({"bones":[{"name":"root"},{"name":"b","parent":"root","x":10}],
            "slots":[{"name":"s","bone":"b","attachment":"box"}],
            "skins":{"default":{"s":{"box":{"width":8,"height":8}}}},"animations":{)" +
         animations + "}}";
}

// Each call poses a new Skeleton, so no rotation carries over from an earlier sample and an
// untouched bone shows its setup value. The animation must exist, since the lookup is dereferenced
// unchecked.
float rotationAt(const SkeletonData& d, const char* animation, float time, bool loop = false) {
  Skeleton s(&d);
  ApplyAnimation(*d.FindAnimation(animation), s, time, loop, 1);
  return s.bones[1].rotation;
}

// The value of the bezier (0,0) (x1,y1) (x2,y2) (1,1) at time fraction t, by dense sampling.
float bezierReference(float x1, float y1, float x2, float y2, float t) {
  // A curve gives x and y through a shared parameter s, so the value at time t is the y of the
  // sample whose x lies nearest to t. This holds while x1 and x2 stay within 0 to 1, where x never
  // runs backwards. The start point is 0 and the end point 1, which leaves three terms in each
  // sum.
  double best = 1e9, value = 0;
  for (int i = 0; i <= 200000; ++i) {
    double s = i / 200000.0, u = 1 - s;
    double x = 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s;
    if (std::fabs(x - t) < best) best = std::fabs(x - t), value = 3 * u * u * s * y1 + 3 * u * s * s * y2 + s * s * s;
  }
  return static_cast<float>(value);
}

TEST(SkeletonKit, CurvesShapeTheValueBetweenKeys) {
  auto a = atlas();
  auto d = read(*a, oneBone(R"(
    "linear":  {"bones":{"b":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":80}]}}},
    "stepped": {"bones":{"b":{"rotate":[{"time":0,"angle":0,"curve":"stepped"},{"time":1,"angle":80}]}}},
    "easeIn":  {"bones":{"b":{"rotate":[{"time":0,"angle":0,"curve":[0.6,0,1,1]},{"time":1,"angle":80}]}}},
    "late":    {"bones":{"b":{"rotate":[{"time":0.5,"angle":20},{"time":1,"angle":80}]}}})"));
  ASSERT_TRUE(d);
  // For "late" at 0.75 the time is halfway between the keys at 0.5 and 1, giving 20 + 0.5 x 60 =
  // 50.
  const struct {
    const char* animation;
    float time, angle;
  } cases[] = {
      {"linear", 0.25f, 20},  {"linear", 1, 80},     {"linear", 3, 80},  // held after the last key
      {"stepped", 0.99f, 0},  {"stepped", 1, 80},
      {"easeIn", 0.5f, 80 * bezierReference(0.6f, 0, 1, 1, 0.5f)},
      {"easeIn", 0.25f, 80 * bezierReference(0.6f, 0, 1, 1, 0.25f)},
      {"late", 0.25f, 0},  // before its first key a timeline leaves the setup pose
      {"late", 0.75f, 50},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(rotationAt(*d, c.animation, c.time), c.angle, 0.05f) << c.animation << " at " << c.time;
  // This bound does not rest on the sampled reference: halfway through, a linear key would give
  // 40, while this curve gives about 19.
  EXPECT_LT(rotationAt(*d, "easeIn", 0.5f), 40.0f);  // an ease-in lags behind the linear key
  // The duration is 1, so 2.25 and -0.75 both wrap to 0.25, a quarter of the way to 80.
  EXPECT_NEAR(rotationAt(*d, "linear", 2.25f, true), 20, 0.05f);   // looping wraps into the duration
  EXPECT_NEAR(rotationAt(*d, "linear", -0.75f, true), 20, 0.05f);  // also backwards
}

TEST(SkeletonKit, AnimationsCrossFadeForTheirMixTime) {
  auto a = atlas();
  auto d = read(*a, oneBone(R"(
    "rest":  {"bones":{"b":{"rotate":[{"time":0,"angle":0}],"translate":[{"time":0,"x":0,"y":0}]}}},
    "raise": {"bones":{"b":{"rotate":[{"time":0,"angle":80}],"translate":[{"time":0,"x":4,"y":8}]}}})"));
  ASSERT_TRUE(d);
  AnimationStateData mixes(d.get());
  // A mix time belongs to one direction, from the first name to the second. The change from
  // "raise" back to "rest" therefore has none, which the end of this test relies on.
  EXPECT_TRUE(mixes.SetMix("rest", "raise", 1.0f));
  EXPECT_FALSE(mixes.SetMix("rest", "missing", 1.0f));
  AnimationState state(&mixes);
  Skeleton s(d.get());
  state.SetAnimation(0, d->FindAnimation("rest"), true);
  // Time spent in "rest" before the change must not count towards the fade: only the 0.25 after it
  // does, out of a mix time of 1.
  state.Update(0.5f);
  state.SetAnimation(0, d->FindAnimation("raise"), true);
  state.Update(0.25f);
  state.Apply(s);
  EXPECT_NEAR(s.bones[1].rotation, 20, 0.01f);  // a quarter of the way
  EXPECT_NEAR(s.bones[1].x, 11, 0.01f);         // setup x 10 plus a quarter of 4
  EXPECT_NEAR(s.bones[1].y, 2, 0.01f);
  state.Update(1.0f);
  // Back to the setup pose first, so that the 80 comes from this Apply alone and not from what the
  // half-faded pose left behind.
  s.SetBonesToSetupPose();
  state.Apply(s);
  EXPECT_NEAR(s.bones[1].rotation, 80, 0.01f);  // the fade is over
  // Without a mix time the other way round the change is at once.
  state.SetAnimation(0, d->FindAnimation("rest"), true);
  state.Apply(s);
  EXPECT_NEAR(s.bones[1].rotation, 0, 0.01f);
  EXPECT_EQ(state.GetCurrent(0)->animation->name, "rest");
  // A track that was never set answers null.
  EXPECT_EQ(state.GetCurrent(3), nullptr);
}

TEST(SkeletonKit, AttachmentKeysSwitchAndClearTheSlot) {
  auto a = atlas();
  // Both attachments show the same region, so they can be told apart only by their own names,
  // "one" and "two".
  auto d = read(*a, R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"one"}],
    "skins":{"default":{"s":{"one":{"name":"box"},"two":{"name":"box"}}}},
    "animations":{"swap":{"slots":{"s":{"attachment":[{"time":0.5,"name":"two"},{"time":1,"name":null}]}}}}})");
  ASSERT_TRUE(d);
  Skeleton s(d.get());
  const Animation& swap = *d->FindAnimation("swap");
  // The first key is at 0.5, so at 0.25 the slot keeps its setup attachment. The same skeleton is
  // used throughout, and each later call changes what the previous one left.
  ApplyAnimation(swap, s, 0.25f, false, 1);
  EXPECT_EQ(s.slots[0].attachment->name, "one");
  ApplyAnimation(swap, s, 0.5f, false, 1);
  EXPECT_EQ(s.slots[0].attachment->name, "two");
  ApplyAnimation(swap, s, 1.0f, false, 1);
  EXPECT_EQ(s.slots[0].attachment, nullptr);
  s.SetSlotsToSetupPose();
  EXPECT_EQ(s.slots[0].attachment->name, "one");
}

TEST(SkeletonKit, BonesComposeAndYDownMirrorsTheSkeleton) {
  auto a = atlas();
  auto d = read(*a, R"({"bones":[{"name":"root","rotation":90},{"name":"b","parent":"root","x":10,"scaleX":2}],
    "slots":[{"name":"s","bone":"b","attachment":"hit"}],
    "skins":{"default":{"s":{"hit":{"type":"boundingbox","vertices":[0,0,4,0,4,4,0,4]}}}}})");
  ASSERT_TRUE(d);
  Skeleton s(d.get());
  s.x = 100, s.y = 50;
  // World values are worked out from the local ones here, so this has to run after the position or
  // a flip changes and before the bounds are updated.
  s.UpdateWorldTransform();
  // The root turned a quarter counter-clockwise: its x axis points up the screen.
  EXPECT_NEAR(s.bones[1].worldX, 100, 1e-4);
  // The bone lies 10 along the root's x axis, which points up; with y growing downwards that is 50
  // - 10 = 40, and the quarter turn reads as -90.
  EXPECT_NEAR(s.bones[1].worldY, 40, 1e-4);
  EXPECT_NEAR(s.bones[1].WorldRotation(), -90, 1e-3);
  EXPECT_NEAR(s.bones[1].WorldScaleX(), 2, 1e-4);
  SkeletonBounds bounds;
  bounds.Update(s);
  ASSERT_EQ(bounds.Polygons().size(), 1u);
  EXPECT_NEAR(bounds.minY, 32, 1e-4);  // 4 along the doubled x axis: 8 up
  EXPECT_NEAR(bounds.maxY, 40, 1e-4);
  // The bone's y axis points left on the screen, so the polygon covers x 96 to 100 and y 32 to 40.
  // The point at 98 is inside, the one at 102 is not.
  EXPECT_TRUE(bounds.ContainsPoint(98, 36));
  EXPECT_FALSE(bounds.ContainsPoint(102, 36));
  // This segment enters through the left side at x 96 and ends inside; the next one runs upright
  // at x 101, just past the right side.
  EXPECT_TRUE(bounds.IntersectsSegment(90, 35, 99, 35));
  EXPECT_FALSE(bounds.IntersectsSegment(101, 30, 101, 45));
  s.flipX = true;  // mirrored across the skeleton's vertical axis
  s.UpdateWorldTransform();
  bounds.Update(s);
  // Mirrored about x 100, the polygon now covers 100 to 104, so the point that missed before is a
  // hit.
  EXPECT_TRUE(bounds.ContainsPoint(102, 36));
}

TEST(SkeletonKit, MalformedTextsAreRefusedWithAReason) {
  auto a = atlas();
  // Each text is meant to break one rule, among them unknown parents, slots and regions, a
  // repeated bone name, a number too large for a float (1e308), an odd count of vertex numbers,
  // key times that go backwards, and a curve with three numbers where four are needed.
  const char* skeletons[] = {
      "",
      "[1, 2]",
      R"({"bones": [{"name": "a"}, {"name": "b", "parent": "nobody"}]})",
      R"({"bones": [{"name": "a"}, {"name": "a"}]})",
      R"({"bones": [{"name": "a", "x": "far"}]})",
      R"({"bones": [{"name": "a", "x": 1e308}]})",
      R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "missing"}]})",
      R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "12345"}]})",
      R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
          "skins": {"default": {"s": {"x": {"name": "no such region"}}}}})",
      R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
          "skins": {"default": {"s": {"x": {"type": "boundingbox", "vertices": [0, 0, 1, 1, 2]}}}}})",
      R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
          "skins": {"default": {"s": {"x": {"type": "mesh"}}}}})",
      R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}], "skins": {"default": {"t": {}}}})",
      R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
          [{"time": 1, "angle": 0}, {"time": 0.5, "angle": 1}]}}}}})",
      R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
          [{"time": 0, "curve": [0, 0, 1]}]}}}}})",
      R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"shear": []}}}}})",
      R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"b": {"rotate": []}}}}})",
      R"({"bones": [{"name": "a"}], "animations": {"x": {"slots": {"s": {"color": []}}}}})",
      R"({"bones": [{"name": "a"}] )",
  };
  for (const char* json : skeletons) {
    std::string error;
    EXPECT_EQ(read(*a, json, &error), nullptr) << json;
    EXPECT_FALSE(error.empty()) << json;
  }
  // The region at x 12 with width 8 would end at 20, beyond the 16 wide page. Another case gives
  // an x too large for a 32-bit integer.
  const char* atlases[] = {
      "",
      "size: 4, 4\n",
      "p.png\nsize: 16, x\n",
      "p.png\nsize: 16, 16\nr\n  xy: 12, 0\n  size: 8, 8\n",
      "p.png\nsize: 16, 16\nr\n  xy: 0, 0\n",
      "p.png\nsize: 16, 16\nr\n  xy: 0, 0\n  size: -1, 8\n",
      "p.png\nsize: 16, 16\nr\n  rotate: maybe\n  size: 1, 1\n",
      "p.png\nsize: 16, 16\nr\n  xy: 99999999999, 0\n  size: 1, 1\n",
  };
  for (const char* text : atlases) {
    std::string error;
    EXPECT_EQ(Atlas::FromText(text, std::strlen(text), "", nullptr, &error), nullptr) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(SkeletonKit, RegionsMapOntoTheirPageAndTurnedRegionsTurnBack) {
  // Both regions state a size of 8 x 16, but the turned one takes up 16 x 8 in the page: x 16 to
  // 32 and y 0 to 8.
  const char text[] = "p.png\nsize: 32, 16\nplain\n  xy: 8, 0\n  size: 8, 16\nturned\n  rotate: true\n"
                      "  xy: 16, 0\n  size: 8, 16\n";
  std::string error;
  auto a = Atlas::FromText(text, sizeof text - 1, "", nullptr, &error);
  ASSERT_TRUE(a) << error;
  RegionAttachment plain, turned;
  plain.region = a->FindRegion("plain");
  turned.region = a->FindRegion("turned");
  plain.width = turned.width = 8;
  plain.height = turned.height = 16;
  // Corner offsets and texture coordinates are both filled in here from the region and the size,
  // so those have to be set first.
  plain.UpdateOffset();
  turned.UpdateOffset();
  const float plainUV[8] = {0.25f, 1, 0.25f, 0, 0.5f, 0, 0.5f, 1};  // bottom-left, top-left, top-right, bottom-right
  // The corners come in the same order as above. Going from bottom-left to top-left moves right
  // along the page, u from 16/32 to 32/32, because the region is stored turned.
  const float turnedUV[8] = {0.5f, 0, 1, 0, 1, 0.5f, 0.5f, 0.5f};  // 16 x 8 in the page
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(plain.uvs[i], plainUV[i]) << i;
    EXPECT_FLOAT_EQ(turned.uvs[i], turnedUV[i]) << i;
  }
  // The rectangle is centred on the attachment's origin, so this corner lies at minus half the
  // width and minus half the height.
  EXPECT_FLOAT_EQ(plain.offset[0], -4);  // bottom-left corner of the 8 x 16 rectangle
  EXPECT_FLOAT_EQ(plain.offset[1], -8);
}

}  // namespace

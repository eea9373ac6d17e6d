// Sprite frames made from pixels: strips, bounding boxes and radius, collision masks and the collision tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/world/Object/Instance.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Collision.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "support/CaptureConsole.h"

namespace {

constexpr uint32_t kSolid = 0xFF102030u;
constexpr uint32_t kClear = 0x00000000u;

// A w x h image, transparent except the rectangle [l, r] x [t, b] of each frame of a strip.
std::vector<uint32_t> strip(int32_t frames, int32_t w, int32_t h, const std::vector<SSpriteRect>& solid) {
  std::vector<uint32_t> px(static_cast<size_t>(frames * w * h), kClear);
  for (int32_t f = 0; f < frames; ++f) {
    const SSpriteRect& r = solid[static_cast<size_t>(f) % solid.size()];
    for (int32_t y = r.top; y <= r.bottom; ++y)
      for (int32_t x = r.left; x <= r.right; ++x) px[static_cast<size_t>(y * frames * w + f * w + x)] = kSolid;
  }
  return px;
}

struct SpriteMasks : testing::Test {
  void SetUp() override {
    oldConsole = DebugConsole;
    DebugConsole = &console;
  }
  void TearDown() override {
    Sprite_Init();
    DebugConsole = oldConsole;
  }
  CaptureConsole console;
  tagIConsole* oldConsole = nullptr;
  CSprite sprite;
};

TEST_F(SpriteMasks, StripFramesBoxAndRadius) {
  auto px = strip(2, 8, 6, {{2, 1, 4, 3}, {1, 2, 5, 4}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 16, 6, 2, true, true, false, 3, 2, true));
  EXPECT_EQ(sprite.frameCount, 2);
  EXPECT_EQ(sprite.width, 8);
  EXPECT_EQ(sprite.height, 6);
  // The union of both frames' opaque rectangles.
  EXPECT_EQ(sprite.bbox.left, 1);
  EXPECT_EQ(sprite.bbox.top, 1);
  EXPECT_EQ(sprite.bbox.right, 5);
  EXPECT_EQ(sprite.bbox.bottom, 4);
  // Corner farthest from (3, 2) is (8, 6): ceil(sqrt(25 + 16)) = 7.
  EXPECT_EQ(sprite.radius, 7);
  // Origins at the ends of the 32-bit range (sprite_set_offset of reals past it): the distances do not
  // overflow and a radius past the range converts as every real does.
  for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{INT32_MIN, 0}, {0, INT32_MAX}}) {
    sprite.xorigin = x;
    sprite.yorigin = y;
    sprite.ComputeRadius();
    EXPECT_EQ(sprite.radius, INT32_MIN) << x << ", " << y;
  }
  sprite.xorigin = 3;
  sprite.yorigin = 2;
  sprite.ComputeRadius();
  EXPECT_EQ(sprite.radius, 7);
  EXPECT_TRUE(sprite.HasMasks());
  EXPECT_EQ(sprite.masks.size(), 2u);

  sprite.SetBBoxMode(1);
  EXPECT_EQ(sprite.bbox.right, 5) << "a transparent bitmap sprite gets the same box in mode 1";
  sprite.SetBBoxMode(2);
  sprite.SetBoundingBox({0, 0, 3, 3});
  EXPECT_EQ(sprite.bbox.right, 3);
}

TEST_F(SpriteMasks, AllTransparentFramesLeaveAnInvertedBox) {
  std::vector<uint32_t> px(4 * 3, kClear);
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 4, 3, 1, true, true, false, 0, 0, true));
  EXPECT_EQ(sprite.bbox.left, 3);
  EXPECT_EQ(sprite.bbox.right, 0);
}

TEST_F(SpriteMasks, StripWithMoreFramesThanPixelsKeepsOnePixelPerFrame) {
  auto px = strip(1, 3, 2, {{0, 0, 2, 1}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 3, 2, 10, true, true, false, 0, 0, true));
  EXPECT_EQ(sprite.frameCount, 3);
  EXPECT_EQ(sprite.width, 1);
  for (CBitmap32* b : sprite.bitmaps) EXPECT_NE(b, nullptr);
}

TEST_F(SpriteMasks, FramesWrapBothWays) {
  auto px = strip(3, 2, 2, {{0, 0, 1, 1}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 6, 2, 3, true, true, false, 0, 0, true));
  EXPECT_EQ(sprite.WrapFrame(-1), 2);
  EXPECT_EQ(sprite.WrapFrame(4), 1);
  EXPECT_EQ(sprite.WrapFrame(-4), 2);
}

TEST_F(SpriteMasks, MaskShapesAndTolerance) {
  auto px = strip(1, 9, 9, {{0, 0, 8, 8}});
  px[0] = 0x01FFFFFFu;  // nearly clear but not clear
  px[1] = kClear;
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 9, 9, 1, true, true, false, 0, 0, true));
  for (int32_t tolerance : {0, 255}) {
    sprite.SetCollisionMask(true, 0, {}, 0, tolerance);
    EXPECT_TRUE(sprite.MaskAt(0, 0, 0)) << tolerance;
    EXPECT_FALSE(sprite.MaskAt(0, 1, 0)) << tolerance;
  }
  sprite.SetCollisionMask(true, 2, {2, 2, 6, 6}, 1, 0);  // box
  EXPECT_TRUE(sprite.MaskAt(0, 2, 2));
  EXPECT_FALSE(sprite.MaskAt(0, 1, 2));
  sprite.SetCollisionMask(true, 0, {}, 2, 0);  // ellipse over the whole frame
  EXPECT_TRUE(sprite.MaskAt(0, 4, 4));
  EXPECT_TRUE(sprite.MaskAt(0, 0, 4));
  EXPECT_FALSE(sprite.MaskAt(0, 0, 0));
  sprite.SetCollisionMask(true, 0, {}, 3, 0);  // diamond
  EXPECT_TRUE(sprite.MaskAt(0, 4, 0));
  EXPECT_FALSE(sprite.MaskAt(0, 1, 1));
  EXPECT_EQ(sprite.bboxMode, 0) << "the stored mode is not changed";
}

TEST_F(SpriteMasks, SharedMasksHoldTheFirstFrame) {
  auto px = strip(2, 4, 4, {{0, 0, 0, 0}, {3, 3, 3, 3}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 8, 4, 2, true, true, false, 0, 0, true));
  sprite.SetCollisionMask(false, 0, {}, 0, 0);
  EXPECT_TRUE(sprite.MaskAt(1, 0, 0));
  EXPECT_TRUE(sprite.MaskAt(1, 3, 3));
  sprite.SetCollisionMask(true, 0, {}, 0, 0);
  EXPECT_FALSE(sprite.MaskAt(1, 0, 0));
}

TEST_F(SpriteMasks, CollisionTestsUseTheMasks) {
  // A 4 x 4 frame solid only at its top-left pixel, placed at (10, 20) with origin (0, 0).
  auto px = strip(1, 4, 4, {{0, 0, 0, 0}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 4, 4, 1, true, true, false, 0, 0, true));
  SSpriteRect box{10, 20, 13, 23};
  EXPECT_TRUE(sprite.PointCollision(0, box, 10, 20, 1, 1, 0, 10, 20));
  EXPECT_FALSE(sprite.PointCollision(0, box, 10, 20, 1, 1, 0, 11, 20));
  EXPECT_TRUE(sprite.RectangleCollision(0, box, 10, 20, 1, 1, 0, {5, 5, 10, 20}));
  EXPECT_FALSE(sprite.RectangleCollision(0, box, 10, 20, 1, 1, 0, {11, 21, 30, 30}));
  EXPECT_TRUE(sprite.EllipseCollision(0, box, 10, 20, 1, 1, 0, {8, 18, 12, 22}));
  EXPECT_TRUE(sprite.LineCollision(0, box, 10, 20, 1, 1, 0, 0, 20, 40, 20));
  EXPECT_FALSE(sprite.LineCollision(0, box, 10, 20, 1, 1, 0, 0, 21, 40, 21));
  EXPECT_TRUE(sprite.LineCollision(0, box, 10, 20, 1, 1, 0, 8, 18, 12, 22)) << "diagonal through (10, 20)";
  // Doubled, the solid pixel covers 2 x 2 room pixels.
  SSpriteRect big{10, 20, 17, 27};
  EXPECT_TRUE(sprite.PointCollision(0, big, 10, 20, 2, 2, 0, 11, 21));
  EXPECT_FALSE(sprite.PointCollision(0, big, 10, 20, 2, 2, 0, 12, 21));

  CSprite other;
  auto opx = strip(1, 2, 2, {{0, 0, 1, 1}});
  ASSERT_TRUE(other.LoadFromImage(opx.data(), 2, 2, 1, true, true, false, 0, 0, true));
  EXPECT_TRUE(sprite.PreciseCollision(0, box, 10, 20, 1, 1, 0, &other, 0, {9, 19, 10, 20}, 9, 19, 1, 1, 0));
  EXPECT_FALSE(sprite.PreciseCollision(0, box, 10, 20, 1, 1, 0, &other, 0, {11, 21, 12, 22}, 11, 21, 1, 1, 0));
  EXPECT_TRUE(sprite.PreciseCollision(0, box, 10, 20, 1, 1, 90, &other, 0, {9, 19, 10, 20}, 9, 19, 1, 1, 0));
}

TEST_F(SpriteMasks, PreciseTruncatesWhereTheOthersFloor) {
  // Origin 1: room x = 9 maps to u = -0.5 at scale 2 in the precise test's truncation (column 0).
  auto px = strip(1, 2, 1, {{0, 0, 1, 0}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 2, 1, 1, true, true, false, 0, 0, true));
  SSpriteRect box{9, 0, 13, 1};
  EXPECT_FALSE(sprite.PointCollision(0, box, 10, 0, 2, 1, 0, 9, 0)) << "floor(-0.5) is outside";
  CSprite dot;
  uint32_t one = kSolid;
  ASSERT_TRUE(dot.LoadFromImage(&one, 1, 1, 1, true, true, false, 0, 0, true));
  EXPECT_TRUE(sprite.PreciseCollision(0, box, 10, 0, 2, 1, 0, &dot, 0, {9, 0, 9, 0}, 9, 0, 1, 1, 0))
      << "trunc(-0.5) is column 0";
}

TEST_F(SpriteMasks, SpritesWithoutMasksCollideByBox) {
  auto px = strip(1, 4, 4, {{0, 0, 0, 0}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 4, 4, 1, false, true, false, 0, 0, true));
  EXPECT_FALSE(sprite.HasMasks());
  EXPECT_TRUE(sprite.PointCollision(0, {10, 20, 13, 23}, 10, 20, 1, 1, 0, 13, 23));
}

TEST_F(SpriteMasks, TableOperations) {
  int32_t a = Sprite_AddEmpty();
  int32_t b = Sprite_AddEmpty();
  EXPECT_EQ(std::string(Sprite_GetName(a)), "__newsprite" + std::to_string(a));
  EXPECT_EQ(Sprite_Find(Sprite_GetName(b)), b);
  auto px = strip(2, 3, 3, {{0, 0, 2, 2}});
  ASSERT_TRUE(Sprite_Get(a)->LoadFromImage(px.data(), 6, 3, 2, true, true, false, 1, 1, true));
  int32_t c = Sprite_Duplicate(a);
  ASSERT_GE(c, 0);
  EXPECT_EQ(Sprite_Get(c)->frameCount, 2);
  Sprite_Merge(c, a);
  EXPECT_EQ(Sprite_Get(c)->frameCount, 4);
  EXPECT_TRUE(Sprite_Assign(b, c));
  EXPECT_EQ(Sprite_Get(b)->frameCount, 4);
  EXPECT_EQ(std::string(Sprite_GetName(b)), "__newsprite" + std::to_string(b));

  SSpriteCollisionInfo info{};
  ASSERT_TRUE(Sprite_GetCollisionInfo(a, &info));
  EXPECT_EQ(info.frames, 2);
  EXPECT_EQ(info.xorigin, 1);
  EXPECT_TRUE(Sprite_Delete(a));
  EXPECT_FALSE(Sprite_Delete(a));
  EXPECT_EQ(std::string(Sprite_GetName(a)), "<undefined>");
  EXPECT_EQ(Sprite_Find("__newsprite0"), a == 0 ? -1 : 0);
  EXPECT_FALSE(Sprite_GetCollisionInfo(a, &info));
  EXPECT_EQ(Sprite_AddEmpty(), c + 1) << "deleted slots are not reused by adds";
}

TEST_F(SpriteMasks, AddingAFrameResizesItAndRefusesPageSprites) {
  auto px = strip(1, 4, 2, {{0, 0, 3, 1}});
  ASSERT_TRUE(sprite.LoadFromImage(px.data(), 4, 2, 1, true, true, false, 0, 0, true));
  TBitmap* frame = sprite.GetFrameBitmap(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(sprite.AddFrameFromBitmap(frame, false, false, true));
  EXPECT_EQ(sprite.frameCount, 2);
  EXPECT_EQ(sprite.bitmaps[1]->width, 4);

  // A sprite drawing from the game's pages holds no frame bitmaps: nothing is added.
  CSprite paged;
  static const TPageEntry entry{0, 0, 4, 2, 0, 0, 4, 2, 4, 2, 0};
  paged.frameCount = 1;
  paged.entries.push_back(&entry);
  EXPECT_FALSE(paged.AddFrameFromBitmap(frame, false, false, true));
  EXPECT_EQ(paged.frameCount, 1);
  EXPECT_TRUE(paged.bitmaps.empty());
  delete frame;
}

}  // namespace

namespace {

// A data record of a bitmap sprite w x h with one frame (no page entry) and maskCount packed masks.
std::vector<uint8_t> spriteRecord(int32_t w, int32_t h, int32_t maskCount) {
  std::vector<uint8_t> r(72, 0);
  auto put = [&r](size_t at, int32_t v) { std::memcpy(r.data() + at, &v, 4); };
  put(4, w);
  put(8, h);
  put(56, 1);  // one frame, at offset 60 (no page entry)
  put(64, maskCount);
  return r;
}

TEST(SpriteRecord, MasksOfFramesWithoutPixelsAreBoundedByTheFrames) {
  // A zero-width frame's masks take no bytes: a count of two thousand million must not make as many.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
    CSprite sprite;
    std::vector<uint8_t> record = spriteRecord(w, h, 0x7FFFFFFF);
    ASSERT_TRUE(sprite.LoadFromData(record.data(), record.size()));
    EXPECT_LE(sprite.masks.size(), 1u);
  }
  // Masks that need bytes the record lacks are refused as before.
  CSprite sprite;
  std::vector<uint8_t> record = spriteRecord(8, 8, 2);
  EXPECT_FALSE(sprite.LoadFromData(record.data(), record.size()));
}

}  // namespace

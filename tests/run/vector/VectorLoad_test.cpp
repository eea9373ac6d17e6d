// Vector blobs read into sprites: sizes, boxes and masks from the blob, gradient colours, bitmap fills
// that name no item, every damaged blob refused with its reason, and ".tbs" files added as sprites.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/assets/Vector/Vector_Blob.h"
#include "tools/datawriter/DataFileTestReader.h"
#include "core/files/PolicyFixture.h"
#include "run/vector/VectorBlobBuilder.h"

namespace {

using vectortest::Blob;

// One solid red 10 x 10 square item and one frame placing it at (2, 3); bounds 20 x 12 pixels, with
// `masks` masks of 4 x 2 when given.
std::vector<uint8_t> squareBlob(int32_t masks = 0) {
  Blob b;
  b.w(0).w(1);
  b.w(1).w(1).w(0).w(0).w(0).w(0).w(1).w(1).w(0).w(1).w(1).rgba(0xFFFF0000);
  vectortest::rectPart(b, 200, 200, 0, -1);
  vectortest::framesHeader(b, 1, 20.5f, 12.9f, masks, 4, 2);
  b.w(1).f(0).f(200).f(0).f(200);
  vectortest::instance(b, 0, 1, 0, 2, 3);
  for (int32_t m = 0; m < masks; ++m) b.w(2).block({0x82, 0x04}).pad();  // three set, then five clear
  return b.bytes;
}

class VectorLoad : public PolicyFixture {
 protected:
  void SetUp() override {
    PolicyFixture::SetUp();
    Sprite_Init();
  }
  void TearDown() override {
    Sprite_Init();
    PolicyFixture::TearDown();
  }
};

TEST_F(VectorLoad, SizeBoxAndMasksComeFromTheBlob) {
  CSprite plain;
  std::vector<uint8_t> blob = squareBlob();
  ASSERT_TRUE(plain.LoadVector(blob.data(), blob.size(), 3, 4));
  EXPECT_EQ(plain.kind, 1);
  EXPECT_EQ(plain.frameCount, 1);
  EXPECT_EQ(plain.width, 20);  // the bounds' right and bottom, truncated
  EXPECT_EQ(plain.height, 12);
  EXPECT_FALSE(plain.precise);
  EXPECT_FALSE(plain.HasMasks());
  EXPECT_EQ(plain.bbox.right, 20);
  EXPECT_EQ(plain.xorigin, 3);
  EXPECT_EQ(plain.radius, 18);  // to the corner (20, 12) from (3, 4): sqrt(353) truncated

  CSprite masked;
  blob = squareBlob(2);
  ASSERT_TRUE(masked.LoadVector(blob.data(), blob.size(), 0, 0));
  EXPECT_EQ(masked.width, 4);
  EXPECT_EQ(masked.height, 2);
  EXPECT_TRUE(masked.precise);
  ASSERT_TRUE(masked.HasMasks());
  ASSERT_EQ(masked.masks.size(), 2u);
  EXPECT_EQ(masked.masks[1], (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0, 0}));
}

TEST_F(VectorLoad, MaskRunsPastTheEndAreDroppedAndShortRunsLeaveZeros) {
  std::vector<uint8_t> mask;
  Vector_DecodeMaskRuns({0xFF, 0x85}, 3, 2, mask);
  EXPECT_EQ(mask, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1}));
  Vector_DecodeMaskRuns({0x81}, 2, 2, mask);
  EXPECT_EQ(mask, (std::vector<uint8_t>{1, 1, 0, 0}));
}

TEST_F(VectorLoad, GradientColours) {
  SVectorFillStyle one;
  one.stops = {{100, 0xFF112233}};
  for (int p : {-5, 0, 100, 200, 300}) EXPECT_EQ(CSprite::GradientColourAt(one, p), 0xFF112233u) << p;
  SVectorFillStyle two;
  two.stops = {{64, 0xFF000000}, {192, 0x00FF00FF}};
  EXPECT_EQ(CSprite::GradientColourAt(two, 10), 0xFF000000u);
  EXPECT_EQ(CSprite::GradientColourAt(two, 128), 0x7F7F007Fu);  // halfway: t = 128
  EXPECT_EQ(CSprite::GradientColourAt(two, 250), 0x00FF00FFu);
  SVectorFillStyle same;
  same.stops = {{50, 0xFF0000FF}, {50, 0xFFFF0000}};
  EXPECT_EQ(CSprite::GradientColourAt(same, 50), 0xFF0000FFu);  // equal ratios: t = 0
}

TEST_F(VectorLoad, ABitmapFillNamingNoEarlierItemHasNoBitmap) {
  Blob b;
  b.w(0).w(1);
  b.w(1).w(1).w(0).w(0).w(0).w(0).w(1).w(1).w(0).w(1);
  b.w(3).w(0).w(99).matrix(1, 0, 0, 0, 1, 0).w(0).w(0).w(0);
  vectortest::rectPart(b, 200, 200, 0, -1);
  vectortest::framesHeader(b, 1, 10, 10);
  b.w(0).f(0).f(0).f(0).f(0);
  SVectorData data;
  std::string error;
  ASSERT_TRUE(Vector_ParseBlob(b.bytes.data(), b.bytes.size(), data, error)) << error;
  EXPECT_EQ(data.items[0].subShapes[0].fills[0].bitmapItem, -1);
}

// Every cut of a whole blob, and each damaged count or index, is refused with its reason.
TEST_F(VectorLoad, DamagedBlobsAreRefusedWithTheirReason) {
  std::vector<uint8_t> whole = squareBlob(1);
  SVectorData data;
  std::string error;
  ASSERT_TRUE(Vector_ParseBlob(whole.data(), whole.size(), data, error)) << error;
  for (size_t n = 0; n < whole.size(); ++n) {
    error.clear();
    EXPECT_FALSE(Vector_ParseBlob(whole.data(), n, data, error)) << n;
    EXPECT_FALSE(error.empty()) << n;
  }
  // Word offsets in squareBlob: 1 item count, 15 fill style index, 16 line style index, 17 vertex count,
  // 19 triangle count, 30 first triangle index, 37 frame count, 42 mask count, 43 mask width, 51 instance
  // item index.
  const struct {
    size_t word;
    int32_t value;
    const char* reason;
  } cases[] = {
      {0, -4, "bad JPEG tables length"},
      {1, 1000000, "bad item count"},
      {15, 1, "fill style index 1 out of range"},
      {16, -2, "line style index -2 out of range"},
      {17, 70000, "bad vertex count"},
      {19, 0x10000000, "bad triangle count"},
      {30, 4, "triangle index 4 outside its 4 vertices"},
      {37, -1, "bad frame count"},
      {42, 1 << 20, "bad mask count"},
      {43, 0, "bad mask size"},
      {51, 1, "instance names item 1 of 1"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = whole;
    std::memcpy(bad.data() + 4 * c.word, &c.value, 4);
    error.clear();
    EXPECT_FALSE(Vector_ParseBlob(bad.data(), bad.size(), data, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Each drawn instance goes through its matrix and the draw transform, its solid colour through the
// instance's colour transform; an instance without the drawn flag sends nothing.
TEST_F(VectorLoad, InstancesDrawTransformedAndColoured) {
  Blob b;
  b.w(0).w(1);
  b.w(1).w(1).w(0).w(0).w(0).w(0).w(1).w(1).w(0).w(1).w(1).rgba(0xFFFF0000);
  vectortest::rectPart(b, 200, 200, 0, -1);
  vectortest::framesHeader(b, 1, 20, 20);
  b.w(2).f(0).f(0).f(0).f(0);
  const int32_t multiply[4] = {128, 256, 256, 256}, add[4] = {0, 40, 0, 0};
  vectortest::instance(b, 0, 1, 0, 2, 3, true, multiply, add);
  vectortest::instance(b, 0, 2, 0, 0, 0, false);
  CSprite s;
  ASSERT_TRUE(s.LoadVector(b.bytes.data(), b.bytes.size(), 0, 0));
  GR_DrawSink_Capture(true);
  GR_DrawSink_ClearRequests();
  s.DrawVector(0, 0, 0, 100, 50, 2, 1, 0, 0xFFFFFF, 1);
  GR_DrawSink_Flush();
  std::vector<SDrawRequest> requests = GR_DrawSink_Requests();
  GR_DrawSink_Capture(false);
  GR_DrawSink_ClearRequests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].kind, 4);
  ASSERT_EQ(requests[0].count, 6);
  const SVertexColour* v = requests[0].colourVertices();
  EXPECT_EQ(v[0].colour, 0xFF7F2800u);  // red halved, green raised by 40
  EXPECT_FLOAT_EQ(v[0].x, 104);         // (2, 3) placed, x scaled by 2
  EXPECT_FLOAT_EQ(v[0].y, 53);
  EXPECT_FLOAT_EQ(v[2].x, 124);         // the far corner, 10 pixels on at x scale 2
  EXPECT_FLOAT_EQ(v[2].y, 63);
}

// The data file writer stores a vector sprite as a special record; loading it marks the sprite as from the
// game data, which keeps the record's precise flag and takes the blob's bounds as its box.
TEST_F(VectorLoad, VectorSpriteRecordFromTheDataFile) {
  GameDescription g;
  SpriteDesc desc;
  desc.name = "spr_vector";
  desc.vectorBlob = squareBlob();
  desc.xOrigin = 5;
  desc.precise = true;
  g.sprites = {desc};
  DataFileTestReader f = WriteAndRead(g);
  uint32_t at = f.ChunkList("SPRT")[0];
  EXPECT_EQ(f.I32(at + 56), -1);
  EXPECT_EQ(f.I32(at + 64), 1);
  CSprite s;
  ASSERT_TRUE(s.LoadFromData(&f.Bytes()[at], f.Bytes().size() - at));
  EXPECT_EQ(s.kind, 1);
  EXPECT_TRUE(s.vectorFromData);
  EXPECT_TRUE(s.precise);
  EXPECT_EQ(s.frameCount, 1);
  EXPECT_EQ(s.bbox.right, 20);
  EXPECT_EQ(s.xorigin, 5);
}

TEST_F(VectorLoad, TheFuzzSeedIsAWholeBlob) {
  const char* source = std::getenv("KESTRUN_SOURCE");
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/tests/fuzz/seeds/vector_fuzz/shapes_fills_clip.tbs", std::ios::binary);
  std::vector<uint8_t> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SVectorData data;
  std::string error;
  EXPECT_TRUE(Vector_ParseBlob(blob.data(), blob.size(), data, error)) << error;
  EXPECT_EQ(data.frames.size(), 2u);
}

TEST_F(VectorLoad, TbsFilesAddAsVectorSprites) {
  std::vector<uint8_t> blob = squareBlob();
  std::ofstream(game + "/square.tbs", std::ios::binary).write(reinterpret_cast<const char*>(blob.data()),
                                                              static_cast<std::streamsize>(blob.size()));
  std::ofstream(game + "/cut.tbs", std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), 40);
  int32_t s = Sprite_Add("square.tbs", 1, true, true, false, true, 1, 2);
  ASSERT_GE(s, 0);
  EXPECT_EQ(Sprite_Get(s)->kind, 1);
  EXPECT_EQ(Sprite_Get(s)->yorigin, 2);
  EXPECT_EQ(Sprite_Add("cut.tbs", 1, true, true, false, true, 0, 0), -1);
  EXPECT_NE(console.text.find("Bad vector sprite data in "), std::string::npos) << console.text;
  EXPECT_NE(console.text.find(": bad sub-shape count 1 at byte 36"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Cannot load vector sprite file cut.tbs"), std::string::npos) << console.text;
}

}  // namespace

// Vector sprites drawn by the room on the headless device: a gradient fill, a repeated PNG bitmap fill,
// a clip layer that limits the instances up to its clip depth, and an unclipped instance above it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/Background/Background_Table.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/assets/RoomDraw/Assets_Room.h"
#include "engine/assets/RoomDraw/Assets_Services.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "support/BuiltInCaller.h"
#include "support/GoldenImage.h"
#include "run/vector/VectorBlobBuilder.h"

namespace {

using vectortest::Blob;
using vectortest::instance;
using vectortest::rectPart;

constexpr int kW = 64, kH = 48;

// A 4 x 4 PNG checker of red and blue texels.
std::vector<uint8_t> checkerPng() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      rgba.insert(rgba.end(), (x + y) % 2 ? std::initializer_list<uint8_t>{0, 0, 255, 255}
                                          : std::initializer_list<uint8_t>{255, 0, 0, 255});
  std::string path = testing::TempDir() + "vector_checker.png";
  EXPECT_TRUE(Golden_WritePng(path, rgba, 4, 4));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

// The scene: items 0 PNG bitmap (id 7), 1 gradient square, 2 bitmap-filled square, 3 clip diamond,
// 4 green rectangle with a white top line, 5 yellow square; one frame placing them.
std::vector<uint8_t> sceneBlob() {
  Blob b;
  b.w(0).w(6);
  std::vector<uint8_t> png = checkerPng();
  b.w(2).w(7).w(3).w(4).w(4).w(static_cast<int32_t>(png.size())).w(0).w(0).block(png).pad();
  // Gradient: u runs over the 400-unit square from -16384 to 16384, red to blue through green.
  b.w(1).w(1).w(0).w(0).w(0).w(0).w(1).w(1).w(0).w(1);
  b.w(2).w(0).matrix(32768.0f / 400, 0, -16384, 0, 0, 0).w(0).w(0).w(0).w(3);
  b.w(0).rgba(0xFFFF0000).w(128).rgba(0xFF00FF00).w(255).rgba(0xFF0000FF);
  rectPart(b, 400, 400, 0, -1);
  // Bitmap fill of item id 7, one texel for two pixels, repeated.
  b.w(1).w(2).w(0).w(0).w(0).w(0).w(1).w(1).w(0).w(1);
  b.w(3).w(0).w(7).matrix(0.025f, 0, 0, 0, 0.025f, 0).w(0).w(0).w(0);
  rectPart(b, 400, 400, 0, -1);
  // Clip diamond, 20 pixels across.
  b.w(1).w(3).w(0).w(0).w(0).w(0).w(1).w(1).w(0).w(1);
  b.w(1).rgba(0xFFFFFFFF);
  b.w(0).w(0).w(-1).w(4).w(0).w(2).w(0).w(0);
  b.f(200).f(0).f(400).f(200).f(200).f(400).f(0).f(200);
  b.w(0).w(1).w(2).w(0).w(2).w(3);
  // Green 40 x 20 rectangle with a white band along its top.
  b.w(1).w(4).w(0).w(0).w(0).w(0).w(1).w(1).w(1).w(1);
  b.w(1).rgba(0xFF00FF00).rgba(0xFFFFFFFF);
  rectPart(b, 800, 400, 0, 0, true);
  // Yellow 10 x 10 square.
  b.w(1).w(5).w(0).w(0).w(0).w(0).w(1).w(1).w(0).w(1);
  b.w(1).rgba(0xFFFFFF00);
  rectPart(b, 200, 200, 0, -1);
  vectortest::framesHeader(b, 1, 60, 46);
  b.w(5).f(0).f(1200).f(0).f(920);
  instance(b, 1, 1, 0, 2, 2);
  instance(b, 2, 2, 0, 26, 2);
  instance(b, 3, 3, 5, 4, 26);   // the clip layer covers depths 4 and 5
  instance(b, 4, 4, 0, 0, 26);   // clipped to the diamond
  instance(b, 5, 6, 0, 20, 34);  // above the clip depth: whole
  return b.bytes;
}

class VectorDraw : public testing::Test {
 protected:
  void SetUp() override {
    GR_Window_Create(kW, kH);
    ASSERT_TRUE(GR_D3D_Init(kW, kH, 0));
    Background_Init();
    Sprite_Init();
    Object_Init();
    Room_SetLastInstanceId(100000);
    room = new CRoom();
    room->room_width = kW;
    room->room_height = kH;
    room->background_colour = 0x000000;
    Room_SetCurrent(0, room);
    builtintest::ResetErrors();
  }
  void TearDown() override {
    Room_SetCurrent(-1, nullptr);
    delete room;
    Sprite_Shutdown();
    Object_Free();
    Background_Init();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    builtintest::ResetErrors();
  }
  CInstance* place(int32_t sprite, float x, float y) {
    CInstance* inst = room->CreateInstance(x, y, Object_Add());
    inst->visible = true;
    inst->SetSpriteIndex(sprite);
    return inst;
  }
  std::vector<uint32_t> screen() {
    GR_DrawSink_Flush();
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0);
    TBitmap* b = GR_D3D_GrabScreenToBitmap(0, 0, kW, kH);
    EXPECT_TRUE(b && b->width == kW && b->height == kH);
    if (b && b->width == kW && b->height == kH)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = b->pixels[y * (b->pitch / 4) + x] & 0xFFFFFF;
    TBitmap_Free(b);
    return px;
  }
  std::string golden(const char* name) {
    std::vector<uint8_t> rgba;
    for (uint32_t p : screen())
      rgba.insert(rgba.end(),
                  {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255});
    return Golden_Compare(name, rgba, kW, kH);
  }
  CRoom* room = nullptr;
};

TEST_F(VectorDraw, GradientBitmapFillAndClipLayer) {
  int32_t sprite = Sprite_AddEmpty();
  std::vector<uint8_t> blob = sceneBlob();
  ASSERT_TRUE(Sprite_Get(sprite)->LoadVector(blob.data(), blob.size(), 0, 0));
  place(sprite, 0, 0);
  int32_t stencilBefore = GR_StateCache().GetRenderState(25);
  Room_Draw();
  EXPECT_EQ(GR_StateCache().GetRenderState(25), stencilBefore);  // the stencil test is put back
  std::vector<uint32_t> px = screen();
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * kW + x]; };
  uint32_t left = at(3, 10), right = at(20, 10);
  EXPECT_GT(left >> 16 & 0xFF, 0xC0u) << std::hex << left;    // red end of the gradient
  EXPECT_GT(right & 0xFF, 0xC0u) << std::hex << right;        // blue end
  EXPECT_GT(at(12, 10) >> 8 & 0xFF, 0x80u) << std::hex << at(12, 10);  // green in the middle
  EXPECT_EQ(at(14, 36), 0x00FF00u);  // the rectangle inside the diamond
  EXPECT_EQ(at(2, 28), 0u);          // the rectangle outside the diamond is clipped away
  EXPECT_EQ(at(36, 30), 0u);
  EXPECT_EQ(at(28, 43), 0xFFFF00u);  // the deeper square outside the diamond still draws
  EXPECT_EQ(golden("vector_gradient_bitmap_clip"), "");
}

}  // namespace

// The OpenGL device headless: byte order of read-back, pixel coverage under the half-pixel rule,
// render targets and textures keeping their top row first, culling by the on-screen turn, and depth and
// stencil cleared again whatever wrote them since the last clear, and textures that stay bound when set again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Window/Window.h"

namespace {

// Unequal sides, so that swapped axes or a wrong row stride show up in the per-pixel checks.
constexpr int kW = 16, kH = 12;

// The field order is the vertex format Xyz | Diffuse: 12 bytes of position, then the colour word.
// sizeof gives the stride for the draws, so the struct must stay at 16 bytes.
struct V16 {
  float x, y, z;
  uint32_t c;
};
// The same start as V16 followed by the texture coordinates that Tex1 adds, 24 bytes in all.
struct V24 {
  float x, y, z;
  uint32_t c;
  float u, v;
};

class GLDevice : public ::testing::Test {
 protected:
  // Lighting, culling and depth are off, so a vertex colour reaches the target unchanged and each
  // test turns on only what it examines. A fatal failure here makes gtest skip the test body, so
  // the tests can use the device without checking it.
  void SetUp() override {
    ASSERT_TRUE(Window_Create(kW, kH, "device", false, false, true));
    GfxPresentParams p;
    p.width = kW;
    p.height = kH;
    device.reset(GraphicsDevice_CreateGL(p));
    ASSERT_NE(device, nullptr);
    device->SetRenderState(GfxRS::Lighting, 0);
    device->SetRenderState(GfxRS::CullMode, GfxCull::None);
    device->SetRenderState(GfxRS::ZEnable, 0);
    setPixelProjection(kW, kH);
  }
  // The device goes before the window it was made on, the reverse of SetUp.
  void TearDown() override {
    device.reset();
    Window_Destroy();
  }

  // Room pixels to clip space with the renderer's half-pixel rule (-0.5 pixel).
  void setPixelProjection(int w, int h) {
    // Vectors are rows, so the translation sits in the last four numbers, and the negative y scale
    // makes y grow downwards. With w = 16, x = 2 gives 0.25 - 1.0625 = -0.8125, which is 1.5
    // pixels from the left edge. Edges thus fall halfway between whole coordinates, where the rule
    // puts the pixel centres: a span from 2 to 6 becomes 1.5 to 5.5 and holds the centres 2, 3, 4
    // and 5.
    const float m[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / w, 1.0f + 1.0f / h, 0, 1};
    device->SetTransform(GfxTransform::Projection, m);
  }

  // Two triangles of three vertices each, both turning the same way on screen. The right and
  // bottom edges are exclusive. The ASSERT leaves only this helper, so a test goes on after a
  // failed draw and shows it again in its pixel checks.
  void quad(float x1, float y1, float x2, float y2, uint32_t c, float z = 0) {
    V16 v[6] = {{x1, y1, z, c}, {x2, y1, z, c}, {x1, y2, z, c}, {x2, y1, z, c}, {x2, y2, z, c}, {x1, y2, z, c}};
    device->SetFVF(GfxFvf::Xyz | GfxFvf::Diffuse);
    ASSERT_TRUE(device->DrawPrimitiveUP(4, 2, v, sizeof(V16)));
  }

  // The filler makes pixels that the read never wrote stand out. The check is an EXPECT because
  // gtest's ASSERT cannot be used in a function that returns a value. Pixel (x, y) is at y * w +
  // x.
  std::vector<uint32_t> read(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xDEADBEEF);
    EXPECT_TRUE(device->ReadPixels(0, 0, w, h, px.data()));
    return px;
  }

  std::unique_ptr<GraphicsDevice> device;
};

TEST_F(GLDevice, ClearAndReadKeepTheColourWordAndByteOrder) {
  // Four different bytes, so any swap of channels or loss of alpha changes the word.
  ASSERT_TRUE(device->Clear(GfxClear::Target, 0x80112233u, 1.0f, 0));
  uint32_t px = 0;
  ASSERT_TRUE(device->ReadPixels(3, 4, 1, 1, &px));
  EXPECT_EQ(px, 0x80112233u);
  uint8_t bytes[4];
  std::memcpy(bytes, &px, 4);
  EXPECT_EQ(bytes[0], 0x33);  // blue first in memory
  EXPECT_EQ(bytes[3], 0x80);
  // Column 15 is the last one, so a read two pixels wide passes the edge and is refused as a
  // whole, not clipped.
  EXPECT_FALSE(device->ReadPixels(kW - 1, 0, 2, 1, &px));
}

TEST_F(GLDevice, ClearCoversOnlyTheViewport) {
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  // Columns 4 to 6 and rows 2 to 3. OpenGL's own clear ignores the viewport, so the device has to
  // limit the area itself.
  device->SetViewport(GfxViewport{4, 2, 3, 2, 0, 1});
  device->Clear(GfxClear::Target, 0xFFFFFFFFu, 1.0f, 0);
  auto px = read(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      bool in = x >= 4 && x < 7 && y >= 2 && y < 4;
      ASSERT_EQ(px[y * kW + x], in ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(GLDevice, AQuadCoversExactlyItsPixelsUnderTheHalfPixelRule) {
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  // Expected are 4 x 3 = 12 pixels. An error of half a pixel in either direction would add or lose
  // a row or column.
  quad(2, 1, 6, 4, 0xFFFF0000u);
  auto px = read(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
      ASSERT_EQ(px[y * kW + x], in ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(GLDevice, CullingFollowsTheTurnOnScreen) {
  // (0,0) -> (8,0) -> (0,8) turns clockwise on screen (y down).
  V16 v[3] = {{0, 0, 0, 0xFF00FF00u}, {8, 0, 0, 0xFF00FF00u}, {0, 8, 0, 0xFF00FF00u}};
  device->SetFVF(GfxFvf::Xyz | GfxFvf::Diffuse);
  struct Case {
    uint32_t cull;
    bool drawn;
  } cases[] = {{GfxCull::None, true}, {GfxCull::Cw, false}, {GfxCull::Ccw, true}};
  for (const Case& c : cases) {
    // Without this clear the green pixel of the first case would still be there in the second,
    // which expects nothing drawn.
    device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(GfxRS::CullMode, c.cull);
    device->DrawPrimitiveUP(4, 1, v, sizeof(V16));
    uint32_t px = 0;
    // Pixel (1, 1) lies well inside the triangle, whose long edge runs along x + y = 8, so edge
    // rules play no part.
    device->ReadPixels(1, 1, 1, 1, &px);
    EXPECT_EQ(px == 0xFF00FF00u, c.drawn) << c.cull;
  }
}

TEST_F(GLDevice, TexturesAndTargetsKeepTheirTopRowFirst) {
  GfxTexture tex = device->CreateTexture(2, 2, GfxFormat::A8R8G8B8, 0);
  ASSERT_NE(tex, 0u);
  // Four different texels, so a vertical flip, a mirror image and a channel swap each give a
  // different result.
  const uint32_t pattern[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  ASSERT_TRUE(device->UpdateTexture(tex, 0, 0, 2, 2, pattern, 2));

  // As large as the back buffer, so the projection from SetUp fits it too.
  GfxTexture target = device->CreateTexture(kW, kH, GfxFormat::A8R8G8B8, GfxUsage::RenderTarget);
  ASSERT_TRUE(device->SetRenderTarget(0, target));
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  device->SetTexture(0, tex);
  // A strip that lays 2 x 2 texels on 2 x 2 pixels. The centre of pixel 0 gets u = 0.5 / 2 = 0.25,
  // the middle of texel 0, so each pixel shows one texel unmixed. White vertices leave its colour
  // as it is.
  V24 v[4] = {{0, 0, 0, 0xFFFFFFFFu, 0, 0}, {2, 0, 0, 0xFFFFFFFFu, 1, 0}, {0, 2, 0, 0xFFFFFFFFu, 0, 1},
              {2, 2, 0, 0xFFFFFFFFu, 1, 1}};
  device->SetFVF(GfxFvf::Xyz | GfxFvf::Diffuse | GfxFvf::Tex1);
  ASSERT_TRUE(device->DrawPrimitiveUP(5, 2, v, sizeof(V24)));
  uint32_t got[4];
  ASSERT_TRUE(device->ReadPixels(0, 0, 2, 2, got));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], pattern[i]) << i;

  // Copied onto the back buffer the picture stays the right way up.
  ASSERT_TRUE(device->SetRenderTarget(0, device->BackBuffer()));
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  // The area lies off the middle of the 12 rows on purpose: had the copy been flipped, it would
  // land in rows 6 and 7 and the read of rows 4 and 5 would find black.
  ASSERT_TRUE(device->StretchRect(target, GfxRect{0, 0, 2, 2}, device->BackBuffer(), GfxRect{4, 4, 6, 6}, false));
  uint32_t copied[4];
  ASSERT_TRUE(device->ReadTexture(device->BackBuffer(), 4, 4, 2, 2, copied, 2));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copied[i], pattern[i]) << i;
  EXPECT_TRUE(device->Present());
}

// A texture set again on its stage sends nothing new, yet draws from it after textures were made (which
// binds and unbinds the texture unit) and after texels changed.
TEST_F(GLDevice, ATextureSetAgainStaysBoundThroughNewTexturesAndUpdates) {
  GfxTexture tex = device->CreateTexture(1, 1, GfxFormat::A8R8G8B8, 0);
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
  ASSERT_TRUE(device->UpdateTexture(tex, 0, 0, 1, 1, &red, 1));
  device->SetFVF(GfxFvf::Xyz | GfxFvf::Diffuse | GfxFvf::Tex1);
  // Each call sets the same texture again and fills one pixel of row 0 at column x, so a single
  // read at the end shows all three draws side by side.
  auto drawAt = [&](float x) {
    device->SetTexture(0, tex);
    V24 v[4] = {{x, 0, 0, 0xFFFFFFFFu, 0, 0}, {x + 1, 0, 0, 0xFFFFFFFFu, 1, 0}, {x, 1, 0, 0xFFFFFFFFu, 0, 1},
                {x + 1, 1, 0, 0xFFFFFFFFu, 1, 1}};
    ASSERT_TRUE(device->DrawPrimitiveUP(5, 2, v, sizeof(V24)));
  };
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  drawAt(0);
  // This one is never set on a stage, so the next draw must still use the first texture.
  GfxTexture other = device->CreateTexture(4, 4, GfxFormat::A8R8G8B8, 0);
  ASSERT_NE(other, 0u);
  drawAt(1);
  ASSERT_TRUE(device->UpdateTexture(tex, 0, 0, 1, 1, &green, 1));
  drawAt(2);
  uint32_t got[3];
  ASSERT_TRUE(device->ReadPixels(0, 0, 3, 1, got));
  EXPECT_EQ(got[0], red);
  EXPECT_EQ(got[1], red) << "made after the texture was set";
  EXPECT_EQ(got[2], green) << "texels changed";
}

TEST_F(GLDevice, ClearsResetDepthAndStencilWrittenSinceTheLastClear) {
  const uint32_t all = GfxClear::Target | GfxClear::ZBuffer | GfxClear::Stencil;
  // Writing is switched together with the test, so the whole clear later runs with depth writes
  // off. OpenGL's clear obeys the write mask, so the device must see to it that depth is cleared
  // all the same.
  auto depthTest = [&](bool on) {
    device->SetRenderState(GfxRS::ZEnable, on ? 1 : 0);
    device->SetRenderState(GfxRS::ZWriteEnable, on ? 1 : 0);
    device->SetRenderState(GfxRS::ZFunc, GfxCmp::LessEqual);
  };
  // The reference is 1 throughout: Replace stores 1 in the first draw, and NotEqual then passes
  // only where a clear has put back 0.
  auto stencilTest = [&](bool on, uint32_t func, uint32_t pass) {
    device->SetRenderState(GfxRS::StencilEnable, on ? 1 : 0);
    device->SetRenderState(GfxRS::StencilFunc, func);
    device->SetRenderState(GfxRS::StencilRef, 1);
    device->SetRenderState(GfxRS::StencilPass, pass);
  };
  struct Case {
    const char* name;
    bool depth;        // the first draw writes depth (near), else stencil
    bool partialFirst; // a clear of a corner comes between the draw and the whole clear
  } cases[] = {{"depth", true, false}, {"stencil", false, false}, {"depth, corner cleared first", true, true}};
  for (const Case& c : cases) {
    device->SetViewport(GfxViewport{0, 0, kW, kH, 0, 1});
    device->Clear(all, 0xFF000000u, 1.0f, 0);
    depthTest(c.depth);
    stencilTest(!c.depth, GfxCmp::Always, GfxStencilOp::Replace);
    // Leaves depth 0.2 or stencil 1 in every pixel, values that would reject the second quad if a
    // clear missed them.
    quad(0, 0, kW, kH, 0xFFFF0000u, 0.2f);
    depthTest(false);
    stencilTest(false, GfxCmp::Always, GfxStencilOp::Keep);
    // A clear of the 4 x 4 corner must not count as a clear of the whole buffer. If the device
    // then skipped the whole clear, the old depth would stay outside the corner and the quad at
    // 0.5 would fail there.
    if (c.partialFirst) {
      device->SetViewport(GfxViewport{0, 0, 4, 4, 0, 1});
      device->Clear(all, 0xFF000000u, 1.0f, 0);
      device->SetViewport(GfxViewport{0, 0, kW, kH, 0, 1});
    }
    device->Clear(all, 0xFF000000u, 1.0f, 0);
    // A farther quad passes the depth test, or the stencil test for the cleared value, everywhere.
    depthTest(c.depth);
    stencilTest(!c.depth, GfxCmp::NotEqual, GfxStencilOp::Keep);
    quad(0, 0, kW, kH, 0xFF00FF00u, 0.5f);
    depthTest(false);
    stencilTest(false, GfxCmp::Always, GfxStencilOp::Keep);
    auto px = read(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(px[y * kW + x], 0xFF00FF00u) << c.name << " at " << x << "," << y;
  }
}

// A device made with rasterising off takes every draw and clear as done but changes no pixel.
TEST_F(GLDevice, WithRasterisingOffDrawsAndClearsWriteNoPixel) {
  // The first device is released before another is made on the same window.
  device.reset();
  GfxPresentParams p;
  p.width = kW;
  p.height = kH;
  device.reset(GraphicsDevice_CreateGL(p, false));
  ASSERT_NE(device, nullptr);
  // Render states and projection belong to the device, so what SetUp did has to be repeated for
  // the new one.
  device->SetRenderState(GfxRS::Lighting, 0);
  device->SetRenderState(GfxRS::CullMode, GfxCull::None);
  device->SetRenderState(GfxRS::ZEnable, 0);
  setPixelProjection(kW, kH);
  // The starting content is read, not assumed, since no clear can set it on this device.
  std::vector<uint32_t> before = read(kW, kH);
  EXPECT_TRUE(device->Clear(GfxClear::Target, 0xFF123456u, 1.0f, 0));
  quad(2, 1, 6, 4, 0xFFFF0000u);
  EXPECT_EQ(read(kW, kH), before);
}

}  // namespace

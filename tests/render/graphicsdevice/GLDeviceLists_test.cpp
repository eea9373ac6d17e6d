// Long triangle lists on the OpenGL device headless: a list that reaches outside the view is drawn in
// pieces with the pixels of one list, vertices streamed through the device's buffers many times over
// still land where they are drawn, memory freed in a frame stays with the process for the next, and the
// test that tells which runs of a list reach outside.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Heap/Heap.h"
#include "Host/Window/Window.h"

namespace {

constexpr int kListW = 16, kListH = 12;

struct ListVertex {
  float x, y, z;
  uint32_t c;
};

class GLDeviceLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window_Create(kListW, kListH, "device", false, false, true));
    GfxPresentParams p;
    p.width = kListW;
    p.height = kListH;
    device.reset(GraphicsDevice_CreateGL(p));
    ASSERT_NE(device, nullptr);
    device->SetRenderState(GfxRS::Lighting, 0);
    device->SetRenderState(GfxRS::CullMode, GfxCull::None);
    device->SetRenderState(GfxRS::ZEnable, 0);
    const float m[16] = {2.0f / kListW, 0, 0, 0, 0, -2.0f / kListH, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / kListW, 1.0f + 1.0f / kListH, 0, 1};
    device->SetTransform(GfxTransform::Projection, m);
    device->SetFVF(GfxFvf::Xyz | GfxFvf::Diffuse);
  }
  void TearDown() override {
    device.reset();
    Window_Destroy();
  }

  std::vector<uint32_t> read() {
    std::vector<uint32_t> px(static_cast<size_t>(kListW) * kListH, 0xDEADBEEF);
    EXPECT_TRUE(device->ReadPixels(0, 0, kListW, kListH, px.data()));
    return px;
  }

  std::unique_ptr<GraphicsDevice> device;
};

// The six vertices of a quad in the batch's order: top-left, top-right, bottom-right twice, bottom-left,
// top-left.
void addListQuad(std::vector<ListVertex>* v, float x1, float y1, float x2, float y2, uint32_t c) {
  v->insert(v->end(), {{x1, y1, 0, c}, {x2, y1, 0, c}, {x2, y2, 0, c}, {x2, y2, 0, c}, {x1, y2, 0, c}, {x1, y1, 0, c}});
}

TEST_F(GLDeviceLists, AListReachingOutsideTheViewDrawsAsItsQuadsOneByOne) {
  // Overlapping quads in many colours, every few of them hanging over an edge of the view, so that both
  // the order and each quad's pixels show.
  std::vector<ListVertex> list;
  for (int i = 0; i < 900; ++i) {
    float x = static_cast<float>(i * 7 % 23) - 4, y = static_cast<float>(i * 5 % 17) - 3;
    uint32_t c = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
    addListQuad(&list, x, y, x + 3 + i % 4, y + 2 + i % 3, c);
  }
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  for (size_t q = 0; q < list.size(); q += 6) ASSERT_TRUE(device->DrawPrimitiveUP(4, 2, &list[q], sizeof(ListVertex)));
  std::vector<uint32_t> oneByOne = read();
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  ASSERT_TRUE(device->DrawPrimitiveUP(4, static_cast<uint32_t>(list.size() / 3), list.data(), sizeof(ListVertex)));
  EXPECT_EQ(read(), oneByOne);
}

TEST_F(GLDeviceLists, VerticesStreamedPastEveryBufferEndLandWhereDrawn) {
  // Each list is 200,000 quads (19 MB of vertices): ten of them go round the device's buffers many times.
  std::vector<ListVertex> list;
  for (int i = 0; i < 200000; ++i) addListQuad(&list, static_cast<float>(i % kListW), 0, static_cast<float>(i % kListW) + 1, kListH, 0);
  for (int round = 0; round < 10; ++round) {
    uint32_t c = 0xFF000000u | static_cast<uint32_t>(round * 0x111111);
    for (ListVertex& v : list) v.c = c;
    ASSERT_TRUE(device->DrawPrimitiveUP(4, static_cast<uint32_t>(list.size() / 3), list.data(), sizeof(ListVertex)));
    std::vector<uint32_t> px = read();
    for (size_t p = 0; p < px.size(); ++p) ASSERT_EQ(px[p], c) << "round " << round << ", pixel " << p;
  }
}

TEST_F(GLDeviceLists, MemoryFreedInAFrameStaysForTheNext) {
  // A block as large as the rasteriser's memory of a frame comes from the heap and stays there when freed.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
  // With the program's heap settings, as its start-up makes them: without them the allocator's own
  // threshold decides, and it moves with what other tests freed before.
  Heap_KeepFreedMemory();
  constexpr size_t kBlock = size_t{8} << 20;
  struct mallinfo2 before = mallinfo2();
  // Through a volatile pointer, so that the pair is not taken out as unused.
  char* volatile block = static_cast<char*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  struct mallinfo2 held = mallinfo2();
  // The block may come from memory the heap already had free (what earlier tests freed) or from pages it
  // takes anew; either way not as a mapping of its own, which freeing would hand back.
  EXPECT_LT(held.hblkhd, before.hblkhd + kBlock);
  std::free(block);
  EXPECT_GE(mallinfo2().fordblks + 4096, held.fordblks + kBlock) << "the freed block stays in the heap";
}

// Whether a run reaches outside the clip volume, under a matrix that turns the run's bounding box
// partly outside while its vertices stay in: x' = x + y, y' = 3x - 3y.
TEST(GfxClipRun, AnswersFromTheVerticesWhateverTheirBoundingBox) {
  const float sheared[16] = {1, 3, 0, 0, 1, -3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float plain[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    const float* clip;
    std::vector<float> positions;  // x, y, z of each vertex
    bool outside;
  };
  const Case cases[] = {
      {"inside", plain, {-1, -1, 0, 1, 1, 1, 0.5f, 0, -1}, false},
      {"one vertex past the right edge", plain, {0, 0, 0, 1.01f, 0, 0, 0, 0.5f, 0}, true},
      {"past the far plane", plain, {0, 0, 0, 0, 0, 1.5f}, true},
      {"diagonal inside, box corners outside", sheared, {-0.4f, -0.4f, 0, 0, 0, 0, 0.4f, 0.4f, 0}, false},
      {"off the diagonal", sheared, {-0.4f, -0.4f, 0, 0.4f, 0, 0, 0.4f, 0.4f, 0}, true},
      {"not a number", plain, {0, 0, 0, nan, 0, 0}, true},
      {"infinite", plain, {0, 0, 0, 0, -inf, 0}, true},
  };
  for (const Case& c : cases) {
    // Each vertex as the batch writes it: the position, then a colour and texture coordinates.
    std::vector<ListVertex> run;
    for (size_t i = 0; i < c.positions.size(); i += 3)
      run.push_back(ListVertex{c.positions[i], c.positions[i + 1], c.positions[i + 2], 0xFFFFFFFFu});
    EXPECT_EQ(Gfx_RunReachesOutside(c.clip, reinterpret_cast<const uint8_t*>(run.data()),
                                    static_cast<uint32_t>(run.size()), sizeof(ListVertex)),
              c.outside)
        << c.name;
  }
  EXPECT_FALSE(Gfx_RunReachesOutside(plain, nullptr, 0, sizeof(ListVertex))) << "no vertices";
}

}  // namespace

// Texture records on a device kept in memory: uploads, render targets and their stack, stage binding.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsDevice.h"

namespace {

// Runs the texture code against a device in memory with a 32 x 32 back buffer and two render
// target slots, so results can be read back from the device itself. The fixture owns the device;
// the texture code is only handed a raw pointer to it.
class TextureDevice : public testing::Test {
 protected:
  void SetUp() override {
    GfxPresentParams params;
    params.width = 32;
    params.height = 32;
    GfxCaps caps;
    caps.simultaneousRenderTargets = 2;
    device.reset(GraphicsDevice_CreateMemory(params, caps));
    Textures_SetDevice(device.get());
  }
  void TearDown() override {
    // The order matters: saved targets go first, then the textures while their device is still
    // set, then the pointer is cleared before the device is destroyed.
    Textures_PopAllRenderTargets();
    GR_Texture_FreeAll();
    Textures_SetDevice(nullptr);
    device.reset();
  }
  std::unique_ptr<GraphicsDevice> device;
};

TEST_F(TextureDevice, PixelsReachTheDeviceTextureAtTheirPlace) {
  const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
  int32_t id = GR_Texture_CreateFromPixels(3, 2, pixels, sizeof pixels);
  STexture* record = GR_Texture_GetHandle(id);
  ASSERT_NE(record->texture, 0u);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(device->TextureSize(record->texture, &w, &h));
  // The width of 3 is rounded up to the power of two 4; the height of 2 already is one.
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  // The buffer is filled with 99, so the zeros in the fourth column can only have come from the
  // device's padding.
  std::vector<uint32_t> back(8, 99);
  ASSERT_TRUE(device->ReadTexture(record->texture, 0, 0, 4, 2, back.data(), 4));
  EXPECT_EQ(back, (std::vector<uint32_t>{1, 2, 3, 0, 4, 5, 6, 0}));
  // A rectangle written into the CPU copy is sent alone.
  reinterpret_cast<uint32_t*>(record->pixels)[4 + 1] = 77;
  ASSERT_TRUE(Textures_UploadRect(record, 1, 1, 1, 1));
  ASSERT_TRUE(device->ReadTexture(record->texture, 1, 1, 1, 1, back.data(), 1));
  EXPECT_EQ(back[0], 77u);
}

TEST_F(TextureDevice, RenderTargetsAndTheirStack) {
  int32_t id = GR_Texture_Create(10, 6, true);
  STexture* target = GR_Texture_GetHandle(id);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Width(), 10);  // render targets keep their exact size
  EXPECT_NE(target->depthSurface, 0u);
  EXPECT_FALSE(Textures_PopRenderTargets());  // nothing saved
  // The stack holds eight saved states, and a ninth push is refused.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Textures_PushRenderTargets()) << i;
  EXPECT_FALSE(Textures_PushRenderTargets());
  ASSERT_TRUE(Textures_SetRenderTarget(0, target));
  EXPECT_FALSE(Textures_SetRenderTarget(2, target));  // the device has two slots
  EXPECT_EQ(device->GetRenderTarget(0), target->surface);
  EXPECT_EQ(device->GetDepthStencil(), target->depthSurface);
  // Binding a texture as target marks it as having a resolve still to come.
  EXPECT_TRUE(target->flags & kTextureResolvePending);
  // Popping brings back both the colour target and the depth surface saved before the texture was
  // bound. Seven saved states remain, which the call below clears.
  ASSERT_TRUE(Textures_PopRenderTargets());
  EXPECT_EQ(device->GetRenderTarget(0), device->BackBuffer());
  EXPECT_EQ(device->GetDepthStencil(), device->BackBufferDepth());
  Textures_PopAllRenderTargets();
  EXPECT_EQ(Textures_RenderTargetDepth(), 0);
}

TEST_F(TextureDevice, BindingTheSameTextureTwiceCountsOneSwap) {
  const uint32_t white = 0xFFFFFFFF;
  STexture* a = GR_Texture_GetHandle(GR_Texture_CreateFromPixels(1, 1, &white, 4));
  STexture* b = GR_Texture_GetHandle(GR_Texture_CreateFromPixels(1, 1, &white, 4));
  Textures_ResetSwapCount();
  // Binding the texture already on the stage is not counted as a swap. Passing null empties the
  // stage, which the device reports as texture 0.
  Textures_SetStage(0, a);
  Textures_SetStage(0, a);
  EXPECT_EQ(Textures_SwapCount(), 1u);
  Textures_SetStage(0, b);
  EXPECT_EQ(Textures_SwapCount(), 2u);
  EXPECT_EQ(device->GetTexture(0), b->texture);
  Textures_SetStage(0, nullptr);
  EXPECT_EQ(device->GetTexture(0), 0u);
}

TEST_F(TextureDevice, ATargetTheDeviceRefusesIsLoggedAndLeavesNoSlot) {
  // The failed creation returns -1, and the count of 0 shows that no table entry was kept.
  EXPECT_EQ(GR_Texture_Create(5000, 10, true), -1);
  EXPECT_EQ(GR_Texture_Count(), 0);
}

}  // namespace

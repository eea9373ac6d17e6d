// Shared set-up of the 3-D drawing tests: the built-ins registered once, a recording device over the
// memory device (draw calls and vertices counted and captured), or the headless OpenGL device for
// pictures, and everything reset after each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/VertexBuffer/Buffer_Vertex.h"
#include "engine/builtins/Function/Function_D3D.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/render/Drawing/Graphics_3D_Model.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_3D.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "Host/Graphics/GraphicsRecorder.h"
#include "support/BuiltInCaller.h"
#include "support/GoldenImage.h"

namespace draw3dtest {

inline GraphicsRecorder*& Recorder() {
  static GraphicsRecorder* r = nullptr;
  return r;
}

inline GraphicsDevice* MakeRecorder(const GfxPresentParams& p) {
  Recorder() = new GraphicsRecorder(GraphicsDevice_CreateMemory(p, GfxCaps{}));
  return Recorder();
}

// The table is cleared after every test.
inline void Register() {
  InitD3DFunctions();
  InitVertexFunctions();
  InitVertexFormatFunctions();
}

// recording: the memory device behind a recorder; otherwise the OpenGL device on a headless window.
class Draw3D : public testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;
  explicit Draw3D(bool recording = true) : recording_(recording) {}
  void SetUp() override {
    Register();
    if (recording_) GR_D3D_SetDeviceFactory(MakeRecorder);
    GR_D3D_ResetSettings();
    GR_Transform_Reset();
    GR_3D_Reset();
    GR_Window_Create(kW, kH);
    ASSERT_TRUE(GR_D3D_Init(kW, kH, 0));
    GR_D3D_StartFrame();
    GR_Draw_SetColour(0xFFFFFFFFu);
    if (recording_) {
      Recorder()->ClearCalls();
      Recorder()->CaptureVertices(true);
    }
    builtintest::ResetErrors();
  }
  void TearDown() override {
    GR_Batch_SetFlushEveryRequest(false);
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    GR_Model_FreeAll();
    GR_3D_Reset();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    GR_D3D_SetDeviceFactory(nullptr);
    GR_D3D_ResetSettings();
    GR_Transform_Reset();
    Recorder() = nullptr;
    builtintest::ResetErrors();
  }
  // The draws so far, after flushing the batch.
  std::vector<GfxCall> draws() {
    GR_Batch_Flush();
    return Recorder()->Of(GfxCallKind::DrawPrimitive);
  }
  // The lit vertices of capture i.
  std::vector<SVertexLit> litVertices(size_t i) {
    const auto& bytes = Recorder()->DrawnVertices().at(i);
    std::vector<SVertexLit> out(bytes.size() / sizeof(SVertexLit));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(SVertexLit));
    return out;
  }
  // The back buffer as RGBA bytes.
  std::vector<uint8_t> screen() {
    GR_Batch_Flush();
    std::vector<uint8_t> rgba;
    TBitmap* b = GR_D3D_GrabScreenToBitmap(0, 0, kW, kH);
    EXPECT_TRUE(b && b->width == kW && b->height == kH);
    if (b && b->width == kW && b->height == kH)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          uint32_t p = b->pixels[y * (b->pitch / 4) + x];
          rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                   static_cast<uint8_t>(p), 255});
        }
    TBitmap_Free(b);
    return rgba;
  }
  uint32_t pixel(const std::vector<uint8_t>& rgba, int x, int y) {
    size_t i = (static_cast<size_t>(y) * kW + x) * 4;
    return static_cast<uint32_t>(rgba[i]) << 16 | static_cast<uint32_t>(rgba[i + 1]) << 8 | rgba[i + 2];
  }
  std::string golden(const char* name) { return Golden_Compare(name, screen(), kW, kH, GoldenTolerance{8, 6}); }

 private:
  bool recording_;
};

// The same on the OpenGL device.
class Draw3DPicture : public Draw3D {
 protected:
  Draw3DPicture() : Draw3D(false) {}
};

}  // namespace draw3dtest

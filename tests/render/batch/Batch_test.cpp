// The vertex batch and the render-state cache over the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/render/Drawing/Graphics_SurfaceView.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_FrameState.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsRecorder.h"

namespace {

// These tests drive the engine's drawing and state functions and then read back the calls that
// reached a recording device. The fixture builds window, device and an open frame, and empties the
// call list, so a test counts just its own traffic. Vertices collect in an open batch and wanted
// states in a cache, so most tests flush before they look for draws or state changes. The batch,
// the cache and the settings are shared by the whole process, which is why set-up and teardown put
// them back around a test.
GraphicsRecorder* gRecorder = nullptr;
GfxCaps gCaps;

// The recorder wraps a memory device built with the current gCaps, so a test that needs other
// capabilities must change gCaps before the device is made. The global pointer serves for
// inspection, and nothing here deletes through it.
GraphicsDevice* makeRecorder(const GfxPresentParams& p) {
  gRecorder = new GraphicsRecorder(GraphicsDevice_CreateMemory(p, gCaps));
  return gRecorder;
}

// Float render states travel as the raw bits of a uint32_t, so 0x3F800000 reads back as 1.0f. The
// memcpy avoids the undefined behaviour of reading through a cast pointer.
float bitsToFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting from default capabilities undoes what an earlier test switched off, such as fog.
    gCaps = GfxCaps{};
    gCaps.simultaneousRenderTargets = 4;
    start();
  }
  // Tests that need other capabilities or settings shut down, change them and call this again. The
  // factory has to be in place before GR_D3D_Init, which creates the device through it. A failed
  // ASSERT leaves just this function, not a test body that called it.
  void start() {
    GR_D3D_SetDeviceFactory(makeRecorder);
    GR_D3D_ResetSettings();
    GR_Transform_Reset();
    GR_Window_Create(64, 48);
    ASSERT_TRUE(GR_D3D_Init(64, 48, 0));
    GR_D3D_StartFrame();
    // Drops the calls made by device creation and the frame start.
    gRecorder->ClearCalls();
  }
  void TearDown() override {
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    GR_D3D_SetDeviceFactory(nullptr);
    // The flag is global and would otherwise split the batches of the next test.
    GR_Batch_SetFlushEveryRequest(false);
  }
  // Reserves n vertices of size 16 and writes them.
  void request(int kind, uint32_t n, uint32_t size = 16, STexture* texture = nullptr) {
    auto* p = static_cast<uint8_t*>(GR_Batch_AllocVerts(kind, texture, size, n));
    ASSERT_NE(p, nullptr);
    // The size is widened to size_t before the multiplication, so a large request cannot wrap at
    // 32 bits.
    std::memset(p, 0, static_cast<size_t>(n) * size);
  }
  std::vector<GfxCall> draws() { return gRecorder->Of(GfxCallKind::DrawPrimitive); }
  size_t sends(uint32_t state) {
    size_t n = 0;
    for (const GfxCall& c : gRecorder->Of(GfxCallKind::SetRenderState)) n += c.a == state;
    return n;
  }
};

TEST_F(Batch, AThousandPointsWithUnchangedStateAreOneDraw) {
  for (int i = 0; i < 1000; ++i) request(1, 1);
  GR_Batch_Flush();
  // In a recorded DrawPrimitive, a is the primitive type and c the number of primitives, not of
  // vertices.
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].a, 1u);
  EXPECT_EQ(draws()[0].c, 1000u);
}

TEST_F(Batch, BatchesBreakOnKindSizeTextureAndState) {
  struct Step {
    int kind;
    uint32_t n, size;
    STexture* texture;
    // Switches the blend mode just before this step's request, while the previous step's batch is
    // still open.
    bool blendBefore;
  };
  // Static, so the address stays valid after the test returns, should anything still hold it.
  static STexture record{};
  STexture* texA = &record;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t draws;
  } cases[] = {
      {"fans never merge", {{6, 4, 16, nullptr, false}, {6, 4, 16, nullptr, false}}, 2},
      {"strips never merge", {{5, 4, 16, nullptr, false}, {5, 4, 16, nullptr, false}}, 2},
      {"lists merge", {{4, 3, 16, nullptr, false}, {4, 6, 16, nullptr, false}}, 1},
      {"a blend change closes the batch", {{4, 3, 16, nullptr, false}, {4, 3, 16, nullptr, true}}, 2},
      {"a size change closes the batch", {{4, 3, 16, nullptr, false}, {4, 3, 24, nullptr, false}}, 2},
      {"a texture change closes the batch", {{4, 3, 24, nullptr, false}, {4, 3, 24, texA, false}}, 2},
      {"a kind change closes the batch", {{4, 3, 16, nullptr, false}, {2, 2, 16, nullptr, false}}, 2},
  };
  for (const Case& c : cases) {
    // The blend case leaves mode 1 behind. Going back to 0 and flushing before the calls are
    // cleared keeps that change out of the next case.
    GR_Draw_SetBlendMode(0);
    GR_Batch_Flush();
    gRecorder->ClearCalls();
    for (const Step& s : c.steps) {
      if (s.blendBefore) GR_Draw_SetBlendMode(1);
      request(s.kind, s.n, s.size, s.texture);
    }
    GR_Batch_Flush();
    EXPECT_EQ(draws().size(), c.draws) << c.name;
  }
}

// The count comes from the vertices: a line strip has one line fewer than vertices, 1 - 1 = 0, and
// a triangle list divides by three, 5 / 3 = 1, dropping the two left over. Calls are not cleared
// between the steps, so the last check takes the newest draw with back().
TEST_F(Batch, PrimitiveCountsFollowTheKind) {
  request(3, 1);  // a line strip of one vertex draws nothing
  GR_Batch_Flush();
  EXPECT_TRUE(draws().empty());
  request(4, 5);  // five vertices of a triangle list: one triangle
  GR_Batch_Flush();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].c, 1u);
  request(9, 3);  // unknown kinds draw points
  GR_Batch_Flush();
  EXPECT_EQ(draws().back().a, 1u);
  EXPECT_EQ(draws().back().c, 3u);
}

TEST_F(Batch, ALargeRequestGetsABufferOfItsOwnSize) {
  request(1, 20000);
  // No flush comes first, because the buffer is already created while the vertices are being
  // reserved. 20000 vertices of 16 bytes make 320000 bytes.
  auto made = gRecorder->Of(GfxCallKind::CreateVertexBuffer);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].a, 20000u * 16u);
}

TEST_F(Batch, BuffersRestForFourFramesAfterTheFrameThatUsedThem) {
  std::vector<uint32_t> streams;
  for (int frame = 0; frame < 7; ++frame) {
    request(4, 3);
    GR_Batch_Flush();
    // The field a of SetStreamSource identifies the vertex buffer, so equal values in two frames
    // mean that the buffer was reused.
    streams.push_back(gRecorder->Of(GfxCallKind::SetStreamSource).back().a);
    // The frame ends without presenting, and the resting time still moves on.
    GR_D3D_EndFrame(false);
    GR_D3D_StartFrame();
  }
  // Frames 0..4 each need a buffer of their own; frame 5 takes frame 0's again.
  for (int i = 1; i < 5; ++i)
    for (int j = 0; j < i; ++j) EXPECT_NE(streams[i], streams[j]) << i << " " << j;
  EXPECT_EQ(streams[5], streams[0]);
  EXPECT_EQ(streams[6], streams[1]);
}

TEST_F(Batch, ReturnedVerticesNeverExceedWhatWasReserved) {
  request(1, 10);
  // Giving back 4 of 10 leaves 6 in the open batch. The next request adds 2 behind them, so the
  // single draw has 8 points.
  GR_Batch_ReturnVerts(4);
  request(1, 2);
  GR_Batch_Flush();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].c, 8u);
  request(1, 3);
  // An unclamped 3 - 1000 would wrap in unsigned arithmetic. With the clamp the batch holds 0, and
  // the following request makes a draw of exactly 2.
  GR_Batch_ReturnVerts(1000);  // more than the open batch holds: it becomes empty, nothing more
  request(1, 2);
  GR_Batch_Flush();
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[1].c, 2u);
  EXPECT_EQ(draws()[1].b, 0u);
}

TEST_F(Batch, FlushingEveryRequestDrawsTheSameVertices) {
  // Joins the bytes of all draws into one run, so that the comparison ignores where the draws were
  // split: one draw of 240 bytes must equal five of 48.
  auto run = [&](bool stress) {
    GR_Batch_SetFlushEveryRequest(stress);
    gRecorder->ClearCalls();
    gRecorder->CaptureVertices(true);
    for (int i = 0; i < 5; ++i) {
      auto* v = static_cast<float*>(GR_Batch_AllocVerts(4, nullptr, 16, 3));
      // Three vertices of 16 bytes are 12 floats. The values differ between requests, with request
      // 2 holding 200 to 211, so a lost, repeated or reordered vertex changes the result.
      for (int k = 0; k < 12; ++k) v[k] = static_cast<float>(i * 100 + k);
    }
    GR_Batch_Flush();
    std::vector<uint8_t> all;
    for (const auto& d : gRecorder->DrawnVertices()) all.insert(all.end(), d.begin(), d.end());
    return std::make_pair(all, gRecorder->Count(GfxCallKind::DrawPrimitive));
  };
  auto normal = run(false);
  auto stress = run(true);
  EXPECT_EQ(normal.first, stress.first);
  EXPECT_EQ(normal.second, 1u);
  EXPECT_EQ(stress.second, 5u);
}

TEST_F(Batch, TheHalfPixelShiftIsAddedOnlyWhenSending) {
  SMatrix m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.25f, 0.5f, 0, 1}}};
  const SMatrix given = m;
  GR_D3D_SetViewport(0, 0, 64, 48);
  // If the getter returned the shifted matrix, each round would add the shift again and the
  // translation would drift.
  for (int round = 0; round < 3; ++round) {
    GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, m);
    m = GR_D3D_GetMatrix(GR_MATRIX_PROJECTION);
    EXPECT_EQ(0, std::memcmp(&given, &m, sizeof m)) << round;  // a get/set round trip keeps the matrix
  }
  // The device's own copy must carry the shift. Clip space is 2 units wide, so half a pixel of a
  // 64-wide viewport is 1/64, taken from x, and half of a 48-high one is 1/48, added to y.
  float sent[16];
  gRecorder->GetTransform(GfxTransform::Projection, sent);
  EXPECT_FLOAT_EQ(sent[12], 0.25f - 1.0f / 64.0f);
  EXPECT_FLOAT_EQ(sent[13], 0.5f + 1.0f / 48.0f);
}

TEST_F(Batch, ManualClearsDrawAQuadAndLeaveTheCacheAsItWas) {
  // The fixture's device is already running, so it is torn down and started again with the
  // workaround switched on.
  GR_D3D_Shutdown();
  GR_Window_Destroy();
  Runner_Settings().manualClearWorkaround = 1;
  start();
  GR_Draw_SetBlendMode(1);
  GR_Batch_Flush();
  int32_t before[kRenderSlots];
  // Copies the wanted values by slot, because the quad needs states of its own and the caller's
  // must be back afterwards, blend mode 1 included.
  std::memcpy(before, GR_StateCache().wanted, sizeof before);
  gRecorder->ClearCalls();
  gRecorder->CaptureVertices(true);
  Graphics::Clear(0x00FF00FF, 1.0f, 0, 3);
  EXPECT_EQ(gRecorder->Count(GfxCallKind::Clear), 0u);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].a, 5u);
  // 64 bytes are four vertices of 16, or 16 floats. Floats 0 and 2 are x and z of the first
  // vertex, 12 and 13 are x and y of the fourth. The strip thus runs from x = -1 to the corner (1,
  // 1) at the depth passed to Clear.
  ASSERT_EQ(gRecorder->DrawnVertices()[0].size(), 64u);
  const auto* v = reinterpret_cast<const float*>(gRecorder->DrawnVertices()[0].data());
  EXPECT_EQ(v[0], -1.0f);
  EXPECT_EQ(v[2], 1.0f);
  EXPECT_EQ(v[12], 1.0f);
  EXPECT_EQ(v[13], 1.0f);
  EXPECT_EQ(0, std::memcmp(before, GR_StateCache().wanted, sizeof before));
  EXPECT_TRUE(GR_D3D_GetHalfPixel());
  // The fixture does not restore this setting, so it is put back here for the tests that follow.
  Runner_Settings().manualClearWorkaround = 0;
}

TEST_F(Batch, ASlotSetAndSetBackSendsNothing) {
  GR_StateCache().SetRenderState(6, 2);
  // Going back to the value last sent must withdraw the pending change, otherwise the flush would
  // send a state the device already has.
  GR_StateCache().SetRenderState(6, GR_StateCache().sent[6]);
  GR_Batch_Flush();
  EXPECT_EQ(gRecorder->Count(GfxCallKind::SetRenderState), 0u);
}

// Slots 0 and 32 are the pair that would collide if a dirty bit were worked out modulo 32.
TEST_F(Batch, SlotsZeroAndThirtyTwoKeepTheirOwnDirtyBits) {
  CRenderStateCache& c = GR_StateCache();
  c.SetRenderState(32, 6);
  c.SetRenderState(0, 1);
  c.SetRenderState(0, 0);  // slot 0 back to what was sent: its bit clears, slot 32's stays
  GR_Batch_Flush();
  std::vector<GfxCall> sent = gRecorder->Of(GfxCallKind::SetRenderState);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].a, GfxRS::StencilWriteMask);
  EXPECT_EQ(sent[0].b, 6u);
}

TEST_F(Batch, BlendModesAndTheColourMask) {
  struct Case {
    int mode, source, destination;
  } cases[] = {{1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {0, 5, 6}, {7, 5, 6}};
  for (const Case& c : cases) {
    GR_Draw_SetBlendMode(c.mode);
    EXPECT_EQ(GR_StateCache().GetRenderState(6), c.source) << c.mode;
    EXPECT_EQ(GR_StateCache().GetRenderState(7), c.destination) << c.mode;
  }
  // The first flag contributes 1 and the fourth 8, so the mask is 9.
  GR_Draw_SetColourWriteEnable(true, false, false, true);
  EXPECT_EQ(GR_StateCache().GetRenderState(24), 9);
  GR_Texture_SetInterpolationExt(8, true);  // no stage 8
  EXPECT_EQ(GR_StateCache().GetSamplerState(8, 0), 0);
  // Comparing the total number of calls shows that the raw state leads to no device call of any
  // kind.
  uint32_t before = static_cast<uint32_t>(gRecorder->Calls().size());
  GR_D3D_SetRawRenderState(210, 1);
  EXPECT_EQ(gRecorder->Calls().size(), before);
}

// Stage 3's interpolation and stage 5's repeat are set against the expected outcome on purpose, so
// values that merely survived the reset would fail.
TEST_F(Batch, AResetRestoresTheHeaderInterpolationAndStageZerosRepeat) {
  GR_Texture_SetInterpolationExt(3, true);
  GR_Texture_SetRepeatExt(0, true);
  GR_Texture_SetRepeatExt(5, false);
  // Closes the frame opened by start(), so the reset happens outside a scene.
  GR_D3D_EndFrame(false);
  ASSERT_TRUE(GR_D3D_ResetDisplay());
  for (int stage = 0; stage < 8; ++stage) {
    EXPECT_EQ(GR_StateCache().GetSamplerState(stage, 0), 1) << stage;  // the header says no interpolation
    EXPECT_EQ(GR_StateCache().GetSamplerState(stage, 2), 0) << stage;  // every stage repeats like stage 0
  }
}

TEST_F(Batch, FogUnderAnOrthographicProjectionIsSentNormalised) {
  GR_D3D_SetProjection(0, 0, 64, 48, 0);
  gRecorder->ClearCalls();
  GR_D3D_SetFog(true, 0x0000FF, 1.0f, 32000.0f);
  GR_Batch_Flush();
  // The -1 start values cannot come from a correct send, so a missing call fails as well.
  float start = -1, end = -1;
  for (const GfxCall& c : gRecorder->Of(GfxCallKind::SetRenderState)) {
    if (c.a == GfxRS::FogStart) start = bitsToFloat(c.b);
    if (c.a == GfxRS::FogEnd) end = bitsToFloat(c.b);
  }
  EXPECT_FLOAT_EQ(start, 0.0f);
  EXPECT_FLOAT_EQ(end, 1.0f);
  // Distances keep their whole value: 70000 stays 70000.
  GR_D3D_SetProjectionRecord(1.0f, 32000.0f, false);
  GR_D3D_SetFog(true, 0, 70000.0f, 80000.0f);
  // The cache keeps floats as integer bits. 70000 lies above 65535, so cutting it to 16 bits would
  // show as 4464.
  EXPECT_FLOAT_EQ(bitsToFloat(static_cast<uint32_t>(GR_StateCache().GetRenderState(17))), 70000.0f);
}

// A device state written past the cache (the fog range of an orthographic projection, an engine slot or a
// sampler sent straight to the device) leaves its cache slot unknown: the next value wanted for it is sent
// even when it equals what the cache sent last, and nothing is sent before that.
TEST_F(Batch, WritesPastTheCacheLeaveTheirSlotsUnknown) {
  // Lists the values sent for one state since the calls were last cleared, so the checks see both
  // how often and what.
  auto sentValues = [&](uint32_t state) {
    std::vector<uint32_t> values;
    for (const GfxCall& c : gRecorder->Of(GfxCallKind::SetRenderState))
      if (c.a == state) values.push_back(c.b);
    return values;
  };
  CRenderStateCache& cache = GR_StateCache();
  // A script's fog after its perspective projection, the room's 2-D projection, the same fog again.
  GR_D3D_SetProjectionExt(0, -100, 0, 0, 0, 0, 0, 0, 1, 60, 1, 1, 400);
  GR_D3D_SetFog(true, 0xFFFFFF, 60.0f, 160.0f);
  GR_Batch_Flush();
  // This projection writes its own fog range straight to the device, while the cache still
  // remembers 60 and 160 as sent.
  GR_D3D_SetProjection(0, 0, 64, 48, 0);
  GR_Batch_Flush();
  gRecorder->ClearCalls();
  GR_Batch_Flush();
  EXPECT_TRUE(sentValues(GfxRS::FogStart).empty()) << "the 2-D range stays until the fog is wanted again";
  GR_D3D_SetProjectionExt(0, -100, 0, 0, 0, 0, 0, 0, 1, 60, 1, 1, 400);
  // These numbers equal the cache's last sent ones. Skipping them as unchanged would leave the
  // device with the 2-D range.
  GR_D3D_SetFog(true, 0xFFFFFF, 60.0f, 160.0f);
  GR_Batch_Flush();
  ASSERT_EQ(sentValues(GfxRS::FogStart).size(), 1u);
  EXPECT_FLOAT_EQ(bitsToFloat(sentValues(GfxRS::FogStart)[0]), 60.0f);
  ASSERT_EQ(sentValues(GfxRS::FogEnd).size(), 1u);
  EXPECT_FLOAT_EQ(bitsToFloat(sentValues(GfxRS::FogEnd)[0]), 160.0f);
  // An engine slot and a sampler sent straight to the device.
  cache.SetRenderState(1, 1);
  cache.SetSamplerState(0, 2, 1);
  GR_Batch_Flush();
  // Both writes go around the cache and change the device to 0, though the cache last sent 1.
  GR_D3D_SetEngineRenderState(1, 0);
  GR_D3D_SetEngineSamplerState(0, 2, 0);
  gRecorder->ClearCalls();
  cache.SetRenderState(1, 1);
  cache.SetSamplerState(0, 2, 1);
  GR_Batch_Flush();
  EXPECT_EQ(sentValues(GfxRS::ZEnable), std::vector<uint32_t>{1});
  EXPECT_EQ(gRecorder->Count(GfxCallKind::SetSamplerState), 1u);
}

// The frame's own 2-D passes: the script's 3-D state is set aside and given back, with a setting that a
// script changed in between standing.
TEST_F(Batch, TheScripts3DStateIsSetAsideAndGivenBack) {
  CRenderStateCache& cache = GR_StateCache();
  GR_D3D_Set3DMode(true);
  GR_D3D_SetLighting(true);
  GR_D3D_SetCulling(true);
  GR_D3D_SetFog(true, 0xFFFFFF, 10.0f, 20.0f);
  GR_Draw_SetDepth(500.0f);
  GR_D3D_TransformSetTranslation(5, 6, 7);
  // The returned record is the sole copy the test holds of the old state, and it must be handed to
  // GR_D3D_GiveBack3DState to restore it.
  SScript3DState saved = GR_D3D_SetAside3DState();
  EXPECT_FALSE(GR_D3D_Get3DMode());
  EXPECT_EQ(GR_Draw_GetDepth(), 0.0f);
  EXPECT_EQ(GR_D3D_GetMatrix(GR_MATRIX_WORLD).m[3][0], 0.0f);
  for (int slot : {1, 4, 8, 13, 21}) EXPECT_EQ(cache.GetRenderState(slot), 0) << slot;
  // Slot 21 already reads 0 here, so its value alone cannot show that a script touched lighting.
  // The give-back must still leave it off, although it was on when saved.
  GR_D3D_SetLighting(false);  // a GUI event turns lighting off
  GR_D3D_GiveBack3DState(saved);
  EXPECT_TRUE(GR_D3D_Get3DMode());
  EXPECT_EQ(GR_Draw_GetDepth(), 500.0f);
  EXPECT_EQ(GR_D3D_GetMatrix(GR_MATRIX_WORLD).m[3][0], 5.0f);
  EXPECT_EQ(cache.GetRenderState(1), 1);
  EXPECT_EQ(cache.GetRenderState(4), 1);
  EXPECT_EQ(cache.GetRenderState(8), 2);
  EXPECT_EQ(cache.GetRenderState(13), 1);
  EXPECT_EQ(cache.GetRenderState(21), 0);
}

TEST_F(Batch, FogOnADeviceWithoutFogIsStoredAsOff) {
  GR_D3D_Shutdown();
  GR_Window_Destroy();
  // Both kinds of fog have to be missing, and the device must be created again to report it.
  gCaps.fogTable = gCaps.fogVertex = false;
  start();
  GR_D3D_SetFog(true, 0, 0.0f, 100.0f);
  EXPECT_FALSE(GR_D3D_GetFogEnabled());
  EXPECT_EQ(GR_StateCache().GetRenderState(13), 0);
}

// Uses no fixture, so no device exists while the setting is made. The request is dropped instead
// of being kept for later.
TEST(StateCacheNoDevice, AlphaTestBeforeTheDeviceChangesNothing) {
  GR_D3D_ResetSettings();
  GR_Draw_SetAlphaTest(true);
  EXPECT_FALSE(GR_Draw_GetAlphaTest());
  EXPECT_EQ(GR_StateCache().GetRenderState(5), 0);
}

TEST_F(Batch, PrimitivesReachTheBatchThroughTheDrawSinkWithTheDepthAndOffsets) {
  for (int i = 0; i < 1000; ++i) {
    // One vertex is three floats and a colour, 16 bytes, matching the size passed here. The slot
    // belongs to the open batch and is filled before the next request.
    auto* v = static_cast<SVertexColour*>(GR_DrawSink_Alloc(1, nullptr, 16, 1));
    ASSERT_NE(v, nullptr);
    *v = SVertexColour{static_cast<float>(i % 64), 1, GR_DrawSink_Depth(), 0xFFFFFFFFu};
  }
  EXPECT_TRUE(draws().empty()) << "still open";
  GR_DrawSink_Flush();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].c, 1000u);
  EXPECT_EQ(GR_DrawSink_OffsetX(), 1.0f);
  EXPECT_EQ(GR_DrawSink_Depth(), 0.0f);
  GR_Draw_SetDepth(50);
  EXPECT_EQ(GR_DrawSink_Depth(), 0.0f) << "2-D drawing stays at 0 outside 3-D mode";
  GR_D3D_Set3DMode(true);
  // The depth is set again because the call made outside 3-D mode had no visible effect.
  GR_Draw_SetDepth(50);
  EXPECT_EQ(GR_DrawSink_Depth(), 50.0f);
  EXPECT_EQ(GR_StateCache().GetRenderState(1), 1) << "3-D mode turns the hidden-surface switch on with it";
  EXPECT_TRUE(GR_D3D_GetPerspective());
  GR_D3D_Set3DMode(false);
  EXPECT_EQ(GR_StateCache().GetRenderState(1), 0);
  GR_D3D_SetHidden(true);
  EXPECT_EQ(GR_StateCache().GetRenderState(1), 0) << "no depth test outside 3-D mode";
}

TEST_F(Batch, TheSurfaceStackReadsAndWritesTheDeviceViewportAndProjection) {
  GR_SurfaceView_SetViewport(1, 2, 30, 40);
  int x, y, w, h;
  GR_D3D_GetViewport(&x, &y, &w, &h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{1, 2, 30, 40}));
  // The device rectangle is in whole numbers, so 5.5 is cut to 5.
  GR_SurfaceView_SetProjection(5.5f, 6, 32, 24, 0);
  int angle;
  GR_D3D_GetProjectionRect(&x, &y, &w, &h, &angle);
  EXPECT_EQ((std::vector<int>{x, y, w, h, angle}), (std::vector<int>{5, 6, 32, 24, 0}));
  EXPECT_EQ(GR_SurfaceView_GetProjection().width, 32.0f);
  // The centre is worked out from the cut value: 5 + 32 / 2 = 21, so the view moves by -21. The
  // uncut 5.5 would give -21.5.
  SMatrix view = GR_D3D_GetMatrix(GR_MATRIX_VIEW);
  EXPECT_FLOAT_EQ(view.m[3][0], -(5.0f + 16.0f)) << "the view looks at the rectangle's centre";
}

}  // namespace

// The recording device over the memory device: calls are logged with their arguments, draws count
// their vertices and keep their bytes, and a lost device or failing resets can be played.
#include <gtest/gtest.h>

#include <cstring>

#include "Host/Graphics/GraphicsRecorder.h"

TEST(GraphicsRecorder, LogsCallsAndCapturesDrawnVertices) {
  GraphicsRecorder rec(nullptr, 8, 8);
  rec.CaptureVertices(true);
  GfxBuffer b = rec.CreateVertexBuffer(3 * 16, true);
  ASSERT_NE(b, 0u);
  auto* p = static_cast<float*>(rec.LockVertexBuffer(b, 0, 48, GfxLock::Discard));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 12; ++i) p[i] = static_cast<float>(i);
  rec.UnlockVertexBuffer(b);
  rec.SetFVF(GfxFvf::Xyz | GfxFvf::Diffuse);
  rec.SetStreamSource(b, 16, 16);
  EXPECT_TRUE(rec.DrawPrimitive(1, 0, 2));
  ASSERT_EQ(rec.Count(GfxCallKind::DrawPrimitive), 1u);
  GfxCall draw = rec.Of(GfxCallKind::DrawPrimitive)[0];
  EXPECT_EQ(draw.a, 1u);
  EXPECT_EQ(draw.c, 2u);
  EXPECT_EQ(draw.d, GfxFvf::Xyz | GfxFvf::Diffuse);
  EXPECT_EQ(rec.VerticesDrawn(), 2u);
  ASSERT_EQ(rec.DrawnVertices().size(), 1u);
  ASSERT_EQ(rec.DrawnVertices()[0].size(), 32u);
  float first;
  std::memcpy(&first, rec.DrawnVertices()[0].data(), 4);
  EXPECT_EQ(first, 4.0f);  // the stream starts at the second vertex
}

TEST(GraphicsRecorder, PlaysALostDeviceAndFailingResets) {
  GraphicsRecorder rec(nullptr, 8, 8);
  EXPECT_EQ(rec.TestCooperativeLevel(), GfxCooperative::Ok);
  rec.SetCooperative(GfxCooperative::NotReset);
  rec.FailResets(1);
  GfxPresentParams p;
  p.width = 4;
  p.height = 2;
  EXPECT_EQ(rec.TestCooperativeLevel(), GfxCooperative::NotReset);
  EXPECT_FALSE(rec.Reset(p));
  EXPECT_TRUE(rec.Reset(p));
  EXPECT_EQ(rec.TestCooperativeLevel(), GfxCooperative::Ok);
  EXPECT_EQ(rec.Params().width, 4);
  EXPECT_TRUE(rec.Clear(GfxClear::Target, 0xFF123456u, 1.0f, 0));
  uint32_t px = 0;
  EXPECT_TRUE(rec.ReadPixels(3, 1, 1, 1, &px));
  EXPECT_EQ(px, 0xFF123456u);
}

// The debug overlay on the headless OpenGL device: the panel and the frame-rate line against a golden
// picture, the tap sequences that open the panel, the frame's marks and the frame-rate figures.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/debug/Debug_Overlay.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "support/GoldenImage.h"

namespace {

// Draws the debug overlay on a headless 240 x 120 device and checks its tap sequences, timing
// marks and frame-rate figures. The fixture creates the window, starts the device and opens a
// frame, and closes them in the reverse order. The overlay's flags, tap state and frame figures
// outlive a single test: the fixture restores the flags and clears the tap state, while the
// frame-rate test has to cope with figures already counted.
constexpr int kW = 240, kH = 120;

class Overlay : public testing::Test {
 protected:
  void SetUp() override {
    savedFlags = Runner_Settings().debugOverlayFlags;
    GR_D3D_SetDeviceFactory(nullptr);
    GR_D3D_ResetSettings();
    GR_Transform_Reset();
    GR_Window_Create(kW, kH);
    ASSERT_TRUE(GR_D3D_Init(kW, kH, 0));
    GR_D3D_StartFrame();
    DebugOverlay_TapState() = OverlayTapState{};
  }
  void TearDown() override {
    GR_D3D_EndFrame(false);
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    Runner_Settings().debugOverlayFlags = savedFlags;
  }
  // Taps at window positions in turn; the steps after which the sequence completed.
  std::vector<int> tap(std::initializer_list<std::pair<int, int>> points, const OverlayTapStep* sequence, int length) {
    // The tap state is shared and is not cleared here, so a sequence left half done carries over
    // into the next call.
    std::vector<int> done;
    int step = 0;
    for (auto [x, y] : points) {
      OverlayTapState& s = DebugOverlay_TapState();
      s.x = x;
      s.y = y;
      ++step;
      if (DebugOverlay_MatchTapSequence(&s, sequence, length)) done.push_back(step);
    }
    return done;
  }
  uint32_t savedFlags = 0;
};

TEST_F(Overlay, ThePanelAndTheFrameRateLineMatchTheirPicture) {
  GraphicsDevice* device = GR_D3D_GetDevice();
  ASSERT_NE(device, nullptr);
  device->Clear(GfxClear::Target, 0xFF336699u, 1.0f, 0);
  Runner_Settings().debugOverlayFlags = kOverlayPanelOpen | kOverlayBarsShown | kOverlaySwitchShown;
  DebugOverlay_BeginScreenDraw();
  DebugOverlay_DrawPanel();
  DebugOverlay_PrintfOutlined(0, 104, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", 60, 3, 7);
  DebugOverlay_PrintfCentred(40, kW, 0xFF00FFFFu, "centred");
  DebugOverlay_EndScreenDraw();
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0);
  ASSERT_TRUE(device->ReadPixels(0, 0, kW, kH, px.data()));
  std::vector<uint8_t> rgba;
  // A pixel is read as 0xAARRGGBB. The background 0xFF336699 becomes the bytes 33 66 99, and alpha
  // is always stored as 255.
  for (uint32_t p : px)
    rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255});
  GoldenTolerance tolerance;
  // Up to 16 pixels of the 28800 may differ from the stored picture.
  tolerance.maxDifferentPixels = 16;
  EXPECT_EQ(Golden_Compare("debug_overlay_panel", rgba, kW, kH, tolerance), "");
}

TEST_F(Overlay, SevenCornerTapsOpenThePanelAndEightTheSwitch) {
  // The points are r = 235, b = 115 and the centre (120, 60). On a grid of ten by ten, a cell is
  // 24 x 12 pixels.
  const int r = kW - 5, b = kH - 5, cx = kW / 2, cy = kH / 2;
  const OverlayTapStep* panel = DebugOverlay_PanelSequence();
  // The corners go round from the top left, with a tap on the centre between each two.
  EXPECT_EQ(tap({{5, 5}, {cx, cy}, {r, 5}, {cx, cy}, {r, b}, {cx, cy}, {5, b}}, panel, 7), (std::vector<int>{7}));
  // A wrong cell in the middle starts again; a tap outside the grid neither advances nor resets.
  EXPECT_EQ(tap({{5, 5}, {cx, cy}, {5, b}, {5, 5}, {cx, cy}, {-4, 50}, {r, 5}, {cx, cy}, {r, b}, {cx, cy}, {5, b}},
                panel, 7),
            (std::vector<int>{11}));
  // The centre steps take a tolerance of two cells, the corners one.
  EXPECT_EQ(tap({{kW / 10 * 2 - 1, kH / 10 * 2 - 1}, {kW * 3 / 10 + 1, kH * 3 / 10 + 1}}, panel, 7), (std::vector<int>{}));
  EXPECT_EQ(DebugOverlay_TapState().counter, 2);
  // Two steps are still counted from the line before and would spoil the next sequence.
  DebugOverlay_TapState() = OverlayTapState{};
  EXPECT_EQ(tap({{5, 5}, {5, 5}, {r, 5}, {r, 5}, {r, b}, {r, b}, {5, b}, {5, b}}, DebugOverlay_SwitchSequence(), 8),
            (std::vector<int>{8}));
}

TEST_F(Overlay, MarksNestAndStopAtTheTableSize) {
  // The reset itself opens mark 0, "Total", which is why two marks give a count of 3.
  TimingMark_Reset();
  TimingMark_Begin(0xFF00FF00u, "Outer");
  TimingMark_Begin(0xFF0000FFu, "Inner");
  TimingMark_End();
  TimingMark_End();
  int32_t count = 0;
  uint64_t start = 0;
  const TimingMarkRecord* marks = TimingMark_Marks(&count, &start);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(marks[0].label, "Total");
  EXPECT_EQ(marks[0].colour, 0xFF000080u);
  EXPECT_STREQ(marks[2].label, "Inner");
  EXPECT_LE(marks[1].start, marks[2].start);
  EXPECT_LE(marks[2].end, marks[1].end);
  // With the 3 marks already there this asks for 1103, more than the table takes. Marks past 1024
  // are dropped, and their Begin and End calls must still be harmless.
  for (int i = 0; i < 1100; ++i) {
    TimingMark_Begin(0xFFFFFFFFu, "Text");
    TimingMark_End();
  }
  TimingMark_Marks(&count, &start);
  EXPECT_EQ(count, 1024);
}

TEST_F(Overlay, FrameRateFiguresCountOnlyAfterTheFirst101Frames) {
  OverlayFPSFigures before = DebugOverlay_GetFPSFigures();
  DebugOverlay_RecordFrameTime(20000);
  // The time is in microseconds: 1000000 / 20000 = 50 frames a second.
  EXPECT_FLOAT_EQ(DebugOverlay_GetFPSReal(), 50.0f);
  OverlayFPSFigures after = DebugOverlay_GetFPSFigures();
  EXPECT_EQ(after.frames, before.frames + 1);
  // Other tests in the same process may have counted frames already, so the starting figures are
  // checked only while counting has not begun.
  if (before.frames <= 100) {
    EXPECT_EQ(after.minimum, 2147483647);
    EXPECT_EQ(after.average, 30);
  }
  while (DebugOverlay_GetFPSFigures().frames <= 101) DebugOverlay_RecordFrameTime(20000);
  // This frame is 100 a second, so the maximum must reach at least 100, while the 20000 frames
  // hold the minimum at 50 or below.
  DebugOverlay_RecordFrameTime(10000);
  OverlayFPSFigures counted = DebugOverlay_GetFPSFigures();
  EXPECT_LE(counted.minimum, 50);
  EXPECT_GE(counted.maximum, 100);
}

}  // namespace

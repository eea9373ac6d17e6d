// The window and the device over the recording device: start-up log lines, resets and full-screen
// switches, the screen size clamp, the application-surface rectangle, cursors, the screen grab and the
// single-pixel read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Bitmap.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "Host/Graphics/GraphicsRecorder.h"
#include "Host/Window/Window.h"
#include "support/CaptureConsole.h"

namespace {

// These tests start a window and a device, ask for size, mode, cursor or frame changes, and check
// the recorded device calls, the log and the getters. Most use a recorder with no device beneath
// it, while the pixel test at the end runs on the engine's default device because it needs real
// pixels. Size and full-screen requests are merely noted as pending, and GR_D3D_ResetDisplay
// carries them out. Window and device are process-wide, so a test shuts both down before the next
// one starts.
GraphicsRecorder* gRecorder = nullptr;

GraphicsDevice* makeRecorder(const GfxPresentParams& p) {
  gRecorder = new GraphicsRecorder(nullptr, p.width, p.height);
  return gRecorder;
}

class DeviceFrame : public ::testing::Test {
 protected:
  // Creates no window yet: each test picks its own size, and the log test must be listening before
  // the first start-up line.
  void SetUp() override {
    GR_D3D_SetDeviceFactory(makeRecorder);
    GR_D3D_ResetSettings();
  }
  void TearDown() override {
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    GR_D3D_SetDeviceFactory(nullptr);
    // Cleared so that the check in start() proves the factory ran again, instead of passing on a
    // pointer from the previous test.
    gRecorder = nullptr;
  }
  void start(int w, int h, uint32_t flags = 0) {
    GR_Window_Create(w, h);
    ASSERT_TRUE(GR_D3D_Init(w, h, flags));
    ASSERT_NE(gRecorder, nullptr);
  }
  // Asks the display for its size, so expectations hold on whatever desktop the tests run.
  int desktopWidth() { return GR_Display_GetWidth(); }
  int desktopHeight() { return GR_Display_GetHeight(); }
};

TEST_F(DeviceFrame, StartUpLogsItsStepsInOrder) {
  CapturedLog log;
  start(320, 240);
  std::vector<std::string> want = {"AdjustWindowRectEx\n", "RegisterClassEx\n", "CreateWindowEx\n",
                                   "Create D3D9 interface\n", "Enumerate Adapters\n", "Selected Resolution: 320x240\n",
                                   "Get Current Desktop Display Mode\n", "Prepare to create device\n",
                                   "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n",
                                   "Creating screen render target\n", "Get Device Caps\n",
                                   "Graphics initialisation end...\n"};
  // Comparing the whole list makes an extra, missing or swapped line fail.
  EXPECT_EQ(log.lines, want);
}

TEST_F(DeviceFrame, AWindowLargerThanTheDesktopIsClampedToIt) {
  start(40000, 30000);
  int w, h;
  GR_D3D_GetScreenSize(&w, &h);
  EXPECT_EQ(w, desktopWidth());
  EXPECT_EQ(h, desktopHeight());
  // Setting the current size again changes nothing and sets no projection.
  gRecorder->ClearCalls();
  GR_D3D_SetScreenSize(w, h);
  EXPECT_EQ(gRecorder->Count(GfxCallKind::SetTransform), 0u);
}

TEST_F(DeviceFrame, FramesBeginEndAndPresent) {
  start(64, 48);
  gRecorder->ClearCalls();
  ASSERT_TRUE(GR_D3D_StartFrame());
  EXPECT_EQ(GR_D3D_SceneDepth(), 1);
  // The argument decides whether the frame is presented. Two frames therefore give two scene
  // begins and ends but one Present.
  ASSERT_TRUE(GR_D3D_EndFrame(true));
  ASSERT_TRUE(GR_D3D_StartFrame());
  ASSERT_TRUE(GR_D3D_EndFrame(false));
  EXPECT_EQ(gRecorder->Count(GfxCallKind::BeginScene), 2u);
  EXPECT_EQ(gRecorder->Count(GfxCallKind::EndScene), 2u);
  EXPECT_EQ(gRecorder->Count(GfxCallKind::Present), 1u);
}

TEST_F(DeviceFrame, FullScreenAndBackRestoresTheWindowedSize) {
  start(200, 100);
  GR_Window_SetFullScreen(true);
  // The request alone resets nothing, and the mode changes in the reset below.
  EXPECT_TRUE(GR_Window_ResetPending());
  CapturedLog log;
  ASSERT_TRUE(GR_D3D_ResetDisplay());
  // A recorded Reset carries the width in a, the height in b and the windowed flag in c.
  std::vector<GfxCall> resets = gRecorder->Of(GfxCallKind::Reset);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(static_cast<int>(resets[0].a), desktopWidth());
  EXPECT_EQ(resets[0].c, 0u);  // not windowed
  EXPECT_EQ(log.lines.front(), "Free all surfaces\n");
  EXPECT_EQ(log.lines.back(), "D3D Settings Init\n");

  GR_Window_SetFullScreen(false);
  ASSERT_TRUE(GR_D3D_ResetDisplay());
  resets = gRecorder->Of(GfxCallKind::Reset);
  ASSERT_EQ(resets.size(), 2u);
  // The list still holds the first reset, so index 1 is the return to the window. Its 200 by 100
  // is the size from before full screen, not the desktop's.
  EXPECT_EQ(resets[1].a, 200u);
  EXPECT_EQ(resets[1].b, 100u);
  EXPECT_EQ(resets[1].c, 1u);
  EXPECT_EQ(GR_D3D_GetBackBufferWidth(), 200);
  EXPECT_FALSE(GR_Window_GetFullScreen());
}

TEST_F(DeviceFrame, AFailedResetIsRetriedOnceThenReported) {
  start(64, 48);
  // With one failure queued the second attempt succeeds and the call returns true. Two queued
  // failures use up both attempts, so it returns false.
  gRecorder->FailResets(1);
  CapturedLog log;
  EXPECT_TRUE(GR_D3D_ResetDisplay());
  bool retried = false;
  for (const std::string& l : log.lines) retried |= l == "Change SWAP+Multisample type effect, try Reset() again\n";
  EXPECT_TRUE(retried);
  gRecorder->FailResets(2);
  EXPECT_FALSE(GR_D3D_ResetDisplay());
}

TEST_F(DeviceFrame, ADeviceThatNeedsAResetIsResetAtSceneBegin) {
  start(64, 48);
  gRecorder->SetCooperative(GfxCooperative::NotReset);
  gRecorder->ClearCalls();
  GR_D3D_StartFrame();
  EXPECT_EQ(gRecorder->Count(GfxCallKind::Reset), 1u);
  GR_D3D_EndFrame(false);
  // A plain device that is merely lost waits.
  gRecorder->SetCooperative(GfxCooperative::Lost);
  gRecorder->ClearCalls();
  GR_D3D_StartFrame();
  EXPECT_EQ(gRecorder->Count(GfxCallKind::Reset), 0u);
  GR_D3D_EndFrame(false);
}

TEST_F(DeviceFrame, WindowSizeRequestsWaitForTheReset) {
  start(64, 48);
  // Clears what start-up may have left pending, so the next checks see just the size requests.
  GR_Window_SetResetPending(false);
  GR_Window_SetSize(64, 48);  // the current size: pending but no reset
  EXPECT_FALSE(GR_Window_ResetPending());
  GR_Window_SetSize(80, 60);
  EXPECT_TRUE(GR_Window_ResetPending());
  ASSERT_TRUE(GR_D3D_ResetDisplay());
  EXPECT_EQ(GR_D3D_GetBackBufferWidth(), 80);
  EXPECT_EQ(GR_Window_GetWindowedWidth(), 80);
  int pw, ph;
  GR_Window_GetPendingSize(&pw, &ph);
  // Once the reset has applied the size, -1 marks that none is waiting.
  EXPECT_EQ(pw, -1);
  // While full screen, window_set_size does nothing.
  GR_Window_SetFullScreen(true);
  GR_Window_SetResetPending(false);
  GR_Window_SetSize(10, 10);
  EXPECT_FALSE(GR_Window_ResetPending());
}

TEST_F(DeviceFrame, AppSurfaceRectangleWithAndWithoutKeepAspect) {
  start(400, 200);
  struct Case {
    bool keep;
    int sw, sh;
    // With keep aspect the surface is scaled by the smaller of 400/sw and 200/sh and then centred.
    // For 100 by 100 that is min(4, 2) = 2, a 200 by 200 picture with (400 - 200) / 2 = 100 on
    // each side, so it spans 100 to 300.
    int l, t, r, b;
  } cases[] = {
      {false, 100, 100, 0, 0, 400, 200},  // no keep aspect: the whole back buffer
      {true, 100, 100, 100, 0, 300, 200},  // wider window: equal bars left and right
      {true, 400, 100, 0, 50, 400, 150},   // taller picture: bars top and bottom
      {true, 300, 200, 50, 0, 350, 200},
  };
  for (const Case& c : cases) {
    GR_Window_SetKeepAspect(c.keep);
    GR_Window_SetAppSurface(true, c.sw, c.sh);
    int l, t, r, b;
    GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(t, c.t);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(b, c.b);
    // The side bars may differ by one pixel, which allows for an odd remainder.
    EXPECT_LE(std::abs((l - 0) - (400 - r)), 1);
  }
}

TEST_F(DeviceFrame, CursorNumbersMapToTheCursorTable) {
  start(64, 48);
  GR_Window_SetCursor(-1);
  EXPECT_EQ(GR_Window_GetCursor(), -1);
  // Checks the host's cursor as well as the stored number, since the two can differ, as they do
  // for 5 below.
  EXPECT_EQ(Window_GetCursor(), HostCursor::None);
  EXPECT_FALSE(GR_Window_CursorShown());
  GR_Window_SetCursor(-20);
  EXPECT_EQ(Window_GetCursor(), HostCursor::Help);
  GR_Window_SetCursor(5);  // outside the table: stored, nothing else changes
  EXPECT_EQ(GR_Window_GetCursor(), 5);
  EXPECT_EQ(Window_GetCursor(), HostCursor::Help);
  GR_Window_SetCursor(-16);
  EXPECT_EQ(Window_GetCursor(), HostCursor::No);
  GR_Window_SetCursor(-21);
  EXPECT_EQ(Window_GetCursor(), HostCursor::Hand);
}

TEST_F(DeviceFrame, TheGrabIsClippedToTheViewportWhereverItLies) {
  start(64, 48);
  gRecorder->Clear(GfxClear::Target, 0xFF112233u, 1.0f, 0);
  GR_D3D_SetViewport(10, 8, 30, 20);
  // Right and bottom are cut at the viewport's edges, 40 - 4 = 36 and 28 - 4 = 24. The left and
  // top stay at 4 although the viewport begins at 10 and 8.
  TBitmap* b = GR_D3D_GrabScreenToBitmap(4, 4, 100, 100);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 36);   // up to the viewport's right edge, 10 + 30
  EXPECT_EQ(b->height, 24);  // up to its bottom edge, 8 + 20
  // The caller owns the returned bitmap and must free it.
  TBitmap_Free(b);
  // Starting at x = 50, past the viewport's right edge at 40, leaves no width, so there is no
  // bitmap.
  EXPECT_EQ(GR_D3D_GrabScreenToBitmap(50, 4, 10, 10), nullptr);
}

TEST(DevicePixels, TheSinglePixelReadPutsRedInTheLowByte) {
  // A null factory makes GR_D3D_Init use its default device.
  GR_D3D_SetDeviceFactory(nullptr);
  GR_Window_Create(32, 24);
  ASSERT_TRUE(GR_D3D_Init(32, 24, 0));
  GraphicsDevice* d = GR_D3D_GetDevice();
  ASSERT_NE(d, nullptr);
  d->Clear(GfxClear::Target, 0x80112233u, 1.0f, 0);
  // The clear colour has alpha on top, then red 0x11, green 0x22 and blue 0x33. The read swaps red
  // and blue and keeps the other two bytes, giving 0x80332211.
  EXPECT_EQ(GR_D3D_GetScreenPixel(5, 6), 0x80332211u);
  // Valid columns are 0 to 31, so x = 32 is the first one outside and reads as 0.
  EXPECT_EQ(GR_D3D_GetScreenPixel(32, 0), 0u);
  GR_D3D_Shutdown();
  GR_Window_Destroy();
}

}  // namespace

// Surfaces on a device kept in memory: ids, the target stack, read-back, copies, resizes and frees.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Drawing/Graphics_SurfaceView.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::RealArgs;

// Drives the surface built-ins the way a script does and checks the outcome on a 64 x 48 device
// held in memory. Setting a target pushes a level that keeps the previous target, viewport and
// projection, and resetting pops it. The tests look at both sides: the numbers a script gets back,
// and the render target, stack depth and view the engine holds. That state is global, so the
// fixture sets it up before each test and unwinds it afterwards.
std::string TakeError() {
  std::string shown = builtintest::TakeError();
  size_t end = shown.rfind("\n#");
  size_t start = shown.rfind("\n\n", end);
  // For "x\n\nmsg\n#" the blank line is at 1 and the frame mark at 6, so 3 characters from 3 on
  // are kept: "msg". Text without both marks is returned whole, which keeps an unexpected report
  // visible in the failure.
  return end == std::string::npos || start == std::string::npos ? shown : shown.substr(start + 2, end - start - 2);
}

class SurfaceStack : public testing::Test {
 protected:
  void SetUp() override {
    GfxPresentParams params;
    params.width = 64;
    params.height = 48;
    GfxCaps caps;
    caps.simultaneousRenderTargets = 4;
    device.reset(GraphicsDevice_CreateMemory(params, caps));
    Textures_SetDevice(device.get());
    // Viewport and projection live outside the device, so they are put back to the full screen
    // here; otherwise a test would start with the view the last one left.
    GR_SurfaceView_SetViewport(0, 0, 64, 48);
    GR_SurfaceView_SetProjection(0, 0, 64, 48, 0);
    InitGraphicFunctions();
  }
  void TearDown() override {
    // Pops until a reset reports that nothing is left, so a test that stopped halfway hands no
    // target to the next one. This has to come before the textures and the device go.
    while (GR_Surface_ResetTarget()) {
    }
    GR_Texture_FreeAll();
    Textures_SetDevice(nullptr);
    device.reset();
    Code_Function_Clear();
    builtintest::ResetErrors();
  }
  static double call(const char* name, const std::vector<double>& args) { return Call(name, RealArgs(args)).real(); }
  std::unique_ptr<GraphicsDevice> device;
};

TEST_F(SurfaceStack, IdsAreNeverReused) {
  double first = call("surface_create", {8, 8});
  double second = call("surface_create", {8, 8});
  call("surface_free", {first});
  double third = call("surface_create", {8, 8});
  // Ids are compared with the first one, so the test holds wherever the counter starts. The third
  // is first + 2 although the first id was free again by then.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  EXPECT_EQ(call("surface_exists", {first}), 0);
  EXPECT_EQ(call("surface_get_width", {third}), 8);
}

TEST_F(SurfaceStack, SettingTheSameSurfaceTwiceSavesOneLevel) {
  double s = call("surface_create", {8, 8});
  EXPECT_EQ(call("surface_set_target", {s}), 1);
  EXPECT_EQ(call("surface_set_target", {s}), 1);
  // The second call succeeds without pushing, so a single reset returns to the back buffer and the
  // next one finds nothing to pop.
  EXPECT_EQ(GR_Surface_StackDepth(), 1);
  EXPECT_EQ(device->GetRenderTarget(0), GR_Texture_GetHandle(GR_Surface_GetTexture(static_cast<int32_t>(s)))->texture);
  EXPECT_EQ(call("surface_reset_target", {}), 1);
  EXPECT_EQ(device->GetRenderTarget(0), device->BackBuffer());
  EXPECT_EQ(call("surface_reset_target", {}), 0);
}

TEST_F(SurfaceStack, ScriptResetsStopAtTheRoomDrawersLevel) {
  int32_t app = GR_Surface_Create(64, 48, -1);
  GR_Surface_SetApplicationSurface(app);
  // The base target is a level that script resets cannot pop; only GR_Surface_ResetBaseTarget
  // takes it away, after which the current target is -1.
  ASSERT_TRUE(GR_Surface_SetBaseTarget(app));
  double s = call("surface_create", {8, 8});
  call("surface_set_target", {s});
  call("surface_set_target", {s});
  EXPECT_EQ(call("surface_reset_target", {}), 1);
  EXPECT_EQ(call("surface_reset_target", {}), 0);  // the application surface stays the target
  EXPECT_EQ(GR_Surface_CurrentTarget(0), app);
  EXPECT_EQ(call("surface_free", {static_cast<double>(app)}), 0);  // refused without force
  EXPECT_TRUE(GR_Surface_Exists(app));
  EXPECT_TRUE(GR_Surface_ResetBaseTarget());
  EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
  GR_Surface_Free(app, true);
}

TEST_F(SurfaceStack, TheNinthLevelIsRefused) {
  double ids[9];
  // Nine different surfaces are needed, because setting the current one again would not use up a
  // level.
  for (double& id : ids) id = call("surface_create", {4, 4});
  for (int i = 0; i < 8; ++i) EXPECT_EQ(call("surface_set_target", {ids[i]}), 1) << i;
  EXPECT_EQ(call("surface_set_target", {ids[8]}), 0);
  EXPECT_EQ(TakeError(), "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  // The refused ninth call must leave the eight saved levels intact, so exactly eight resets
  // succeed.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(call("surface_reset_target", {}), 1) << i;
  EXPECT_EQ(call("surface_reset_target", {}), 0);
  EXPECT_EQ(device->GetRenderTarget(0), device->BackBuffer());
}

TEST_F(SurfaceStack, ViewportAndProjectionComeBackTruncated) {
  // The saved position comes back as whole numbers, cut and not rounded: 20.7 returns as 20.
  GR_SurfaceView_SetProjection(10.5f, 20.7f, 300, 200, 0);
  double s = call("surface_create", {16, 8});
  call("surface_set_target", {s});
  EXPECT_EQ(GR_SurfaceView_GetViewport().width, 16);
  EXPECT_EQ(GR_SurfaceView_GetProjection().height, 8);
  EXPECT_TRUE(GR_SurfaceView_NoCulling());
  call("surface_reset_target", {});
  EXPECT_EQ(GR_SurfaceView_GetProjection().x, 10);
  EXPECT_EQ(GR_SurfaceView_GetProjection().y, 20);
  EXPECT_FALSE(GR_SurfaceView_NoCulling());
}

TEST_F(SurfaceStack, PixelsReadBackAsScriptColours) {
  double s = call("surface_create", {4, 4});
  call("surface_set_target", {s});
  device->Clear(GfxClear::Target, 0xFFFF0000u, 1.0f, 0);  // opaque pure red
  call("surface_reset_target", {});
  // The device keeps red in bits 16 to 23, while script colours have it in the lowest byte:
  // 0xFFFF0000 reads as 255, or as 0xFF0000FF = 4278190335 with alpha.
  EXPECT_EQ(call("surface_getpixel", {s, 1, 1}), 255);
  EXPECT_EQ(call("surface_getpixel_ext", {s, 1, 1}), 4278190335.0);
  EXPECT_EQ(call("surface_getpixel", {s, 9, 9}), 0);  // outside: nothing read
  double copy = call("surface_create", {4, 4});
  // The 8 x 8 part is larger than both 4 x 4 surfaces; placed at (2, 2) it can only reach columns
  // and rows 2 and 3, so (1, 1) stays 0.
  call("surface_copy_part", {copy, 2, 2, s, 0, 0, 8, 8});
  EXPECT_EQ(call("surface_getpixel", {copy, 1, 1}), 0);
  EXPECT_EQ(call("surface_getpixel", {copy, 3, 3}), 255);
  // Destinations past the 32-bit range, or wholly left of or above the surface, copy nothing.
  for (double at : {-2.5e9, 2.5e9, -8.0}) {
    // At -8 the part covers columns -8 to -1 and just misses. Pixel (1, 1) is still 0 from before,
    // so a copy wrongly moved to the corner would show as 255.
    call("surface_copy_part", {copy, at, at, s, 0, 0, 8, 8});
    call("surface_copy", {copy, at, 0, s});
    call("surface_copy", {copy, 0, at, s});
    EXPECT_EQ(call("surface_getpixel", {copy, 1, 1}), 0) << at;
  }
  TBitmap* bitmap = GR_Surface_ToBitmap(static_cast<int32_t>(s), 0, 0, 2, 2);
  ASSERT_NE(bitmap, nullptr);
  // Index 3 is the last pixel of the 2 x 2 bitmap, which keeps the device's colour order, not the
  // script's.
  EXPECT_EQ(bitmap->pixels[3], 0xFFFF0000u);
  TBitmap_Free(bitmap);
}

TEST_F(SurfaceStack, ResizingAndFreeingATarget) {
  double s = call("surface_create", {4, 4});
  // A zero side is turned down before the surface is touched, so it lives on.
  EXPECT_EQ(call("surface_resize", {s, 0, 4}), 0);
  EXPECT_EQ(TakeError(), "Invalid surface dimensions");
  EXPECT_EQ(call("surface_exists", {s}), 1);
  EXPECT_EQ(call("surface_resize", {s, 10, 6}), 1);
  EXPECT_EQ(call("surface_get_width", {s}), 10);
  // A side the device refuses: the surface is gone afterwards.
  EXPECT_EQ(call("surface_resize", {s, 8000, 6}), 0);
  EXPECT_EQ(call("surface_exists", {s}), 0);
  double t = call("surface_create", {4, 4});
  call("surface_set_target", {t});
  call("surface_free", {t});  // resets the target first
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
  EXPECT_EQ(device->GetRenderTarget(0), device->BackBuffer());
}

}  // namespace

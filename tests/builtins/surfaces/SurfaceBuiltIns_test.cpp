// Surface built-ins whose answers need no render target: argument checks, unknown surfaces, resize
// requests of the application surface and creation failures.
#include <gtest/gtest.h>

#include <string>

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::RealArgs;

// The message of the last run-time error report ("" when none), taken out of its frame.
std::string TakeError() {
  std::string shown = builtintest::TakeError();
  size_t end = shown.rfind("\n#");
  size_t start = shown.rfind("\n\n", end);
  return end == std::string::npos || start == std::string::npos ? shown : shown.substr(start + 2, end - start - 2);
}

class SurfaceBuiltIns : public testing::Test {
 protected:
  void SetUp() override { InitGraphicFunctions(); }
  void TearDown() override {
    GR_Texture_FreeAll();
    Code_Function_Clear();
    builtintest::ResetErrors();
  }
};

TEST_F(SurfaceBuiltIns, DimensionsAndArgumentsAreChecked) {
  EXPECT_EQ(Call("surface_create", RealArgs({0, 10})).real(), -1);
  EXPECT_EQ(TakeError(), "Invalid surface dimensions");
  EXPECT_EQ(Call("surface_create", RealArgs({10, -1})).real(), -1);
  EXPECT_EQ(TakeError(), "Invalid surface dimensions");
  EXPECT_EQ(Call("surface_resize", RealArgs({0, 10})).real(), 0);
  EXPECT_EQ(TakeError(), "Invalid argument count");
  EXPECT_EQ(Call("surface_resize", {Real(0), builtintest::Text("10"), Real(10)}).real(), 0);
  EXPECT_EQ(TakeError(), "Invalid arguments");
  for (double side : {0.0, 8193.0}) {
    EXPECT_EQ(Call("surface_resize", RealArgs({0, side, 10})).real(), 0);
    EXPECT_EQ(TakeError(), "Invalid surface dimensions");
  }
  EXPECT_EQ(Call("surface_resize", RealArgs({3, 10, 10})).real(), 0);
  EXPECT_EQ(TakeError(), "Surface does not exist");
}

TEST_F(SurfaceBuiltIns, UnknownSurfacesAreReported) {
  EXPECT_EQ(Call("surface_exists", RealArgs({0})).real(), 0);
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(Call("surface_get_width", RealArgs({0})).real(), -1);
  EXPECT_EQ(Call("surface_get_height", RealArgs({0})).real(), -1);
  for (const char* name : {"surface_set_target", "surface_free", "surface_get_texture"}) {
    Call c(name, RealArgs({4}));
    EXPECT_EQ(TakeError(), "Trying to use non-existing surface.") << name;
  }
  EXPECT_EQ(Call("surface_getpixel", RealArgs({4, 0, 0})).real(), 0);
  EXPECT_EQ(TakeError(), "Trying to use non-existing surface.");
  Call draw("draw_surface_ext", RealArgs({4, 0, 0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(TakeError(), "Trying to use non-existing surface.");
  EXPECT_EQ(Call("surface_reset_target", {}).real(), 0);  // nothing to reset (and no device)
}

TEST_F(SurfaceBuiltIns, ApplicationSurfaceResizesAreKeptForTheRoomDrawer) {
  GR_Surface_SetApplicationSurface(7);
  EXPECT_EQ(Call("surface_resize", RealArgs({7, 320.9, 200.2})).real(), 1);
  int32_t w = 0, h = 0;
  EXPECT_TRUE(GR_Surface_TakePendingResize(&w, &h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_FALSE(GR_Surface_TakePendingResize(&w, &h));
  GR_Surface_SetApplicationSurface(-1);
}

TEST_F(SurfaceBuiltIns, ARenderTargetThatCannotBeMadeLeavesNoSurface) {
  // Without a device no render target can be made: no record stays and the counter still moves on.
  EXPECT_EQ(Call("surface_create", RealArgs({16, 16})).real(), -1);
  EXPECT_FALSE(GR_Surface_Exists(0));
  EXPECT_EQ(GR_Surface_Create(16, 16, 5), -1);  // re-creating an unknown id
  EXPECT_EQ(GR_Texture_Count(), 0);
}

}  // namespace

// Saving the screen and surfaces as PNG files: rectangles cut to the screen, names checked.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "support/BuiltInCaller.h"
#include "support/SaveAreaFixture.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// Runs the screen and surface saving built-ins by name against a 20 x 10 device held in memory,
// then reads the written PNG files back. The device is cleared to one known colour, so a decoded
// width, height and first pixel are enough to show which rectangle was written. The fixture enters
// its own save folders before a test and leaves them last, after the device is gone.
class ScreenSave : public testing::Test {
 protected:
  void SetUp() override {
    folders.Enter();
    GfxPresentParams params;
    params.width = 20;
    params.height = 10;
    device.reset(GraphicsDevice_CreateMemory(params, GfxCaps{}));
    Textures_SetDevice(device.get());
    device->Clear(GfxClear::Target, 0xFF102030u, 1.0f, 0);
    InitGraphicFunctions();
  }
  void TearDown() override {
    // Textures are freed while their device is still registered, and the registration is dropped
    // before the device is destroyed, so no pointer to it is left over.
    GR_Texture_FreeAll();
    Textures_SetDevice(nullptr);
    device.reset();
    Code_Function_Clear();
    builtintest::ResetErrors();
    folders.Leave();
  }
  // The saved PNG decoded: its size and first pixel; width -1 when there is no such file.
  std::vector<uint32_t> saved(const char* name) {
    std::ifstream in(folders.save + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file gives no bytes and skips the decoder, so both sides stay -1 and come out as
    // 4294967295 after the cast.
    int32_t w = -1, h = -1;
    uint32_t* pixels = bytes.empty() ? nullptr : PNG_Load(bytes.data(), bytes.size(), &w, &h);
    // The first pixel is copied out here because PNG_Free ends the life of the decoder's buffer.
    std::vector<uint32_t> out = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), pixels ? pixels[0] : 0};
    PNG_Free();
    return out;
  }
  SaveAreaFolders folders;
  std::unique_ptr<GraphicsDevice> device;
};

TEST_F(ScreenSave, APartStartingLeftOfTheScreenIsCut) {
  // Columns -5 to 4 are asked for and 0 to 4 are on the screen: 5 wide.
  Call("screen_save_part", {Text("part.png"), Real(-5), Real(0), Real(10), Real(4)});
  EXPECT_EQ(saved("part.png"), (std::vector<uint32_t>{5, 4, 0xFF102030u}));
  Call("screen_save_part", {Text("wide.png"), Real(15), Real(8), Real(100), Real(100)});
  EXPECT_EQ(saved("wide.png"), (std::vector<uint32_t>{5, 2, 0xFF102030u}));
  // Columns -10 to -1 miss the screen altogether, so no file is written.
  Call("screen_save_part", {Text("none.png"), Real(-10), Real(0), Real(10), Real(4)});
  EXPECT_EQ(saved("none.png")[0], static_cast<uint32_t>(-1));
  Call("screen_save", {Text("all.png")});
  EXPECT_EQ(saved("all.png"), (std::vector<uint32_t>{20, 10, 0xFF102030u}));
  Call("screen_save_part", {Text(""), Real(0), Real(0), Real(1), Real(1)});
  EXPECT_NE(builtintest::TakeError().find("Trying to save screen to empty image file name."), std::string::npos);
}

TEST_F(ScreenSave, SurfacesAreSavedWhole) {
  int32_t s = GR_Surface_Create(6, 3, -1);
  ASSERT_GE(s, 0);
  Call("surface_save", {Real(s), Text("surface.png")});
  EXPECT_EQ(saved("surface.png"), (std::vector<uint32_t>{6, 3, 0}));
  // Columns 4 to 12 are asked of a surface 6 wide; unlike a screen rectangle, the width is not cut
  // to the 2 columns left.
  Call("surface_save_part", {Real(s), Text("corner.png"), Real(4), Real(1), Real(9), Real(9)});
  EXPECT_EQ(saved("corner.png")[0], 9u);  // the asked size; what passes the edge reads as 0
  Call("surface_save", {Real(s), Text("")});
  EXPECT_NE(builtintest::TakeError().find("Trying to save surface to empty image file name."), std::string::npos);
}

}  // namespace

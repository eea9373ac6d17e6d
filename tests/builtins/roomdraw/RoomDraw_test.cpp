// The draw phase of a room on the headless device: background layers, tiles, instances and particle
// systems by depth, foreground layers, views with their ports, views following instances, and the
// unbalanced surface stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Graphics_API/Graphics_Gui.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Tobrin_Internal.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/assets/RoomDraw/Assets_Room.h"
#include "engine/assets/RoomDraw/Assets_Services.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "support/BuiltInCaller.h"
#include "support/GoldenImage.h"

namespace {

constexpr int kW = 64, kH = 48;

class RoomDraw : public testing::Test {
 protected:
  void SetUp() override {
    GR_Window_Create(kW, kH);
    ASSERT_TRUE(GR_D3D_Init(kW, kH, 0));
    Background_Init();
    Sprite_Init();
    Object_Init();
    Room_SetLastInstanceId(100000);
    Particle_ClearAll();
    Particle_CreateShapeTextures();
    room = new CRoom();
    room->room_width = kW;
    room->room_height = kH;
    room->background_colour = 0x000000;
    Room_SetCurrent(0, room);
    builtintest::ResetErrors();
  }
  void TearDown() override {
    Room_SetCurrent(-1, nullptr);
    delete room;
    Particle_Shutdown();
    Sprite_Shutdown();
    Object_Free();
    Background_Init();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    builtintest::ResetErrors();
  }
  // A background of one colour (script colour) and size.
  int32_t colourBackground(int32_t w, int32_t h, uint32_t colour) {
    int32_t b = Background_AddEmpty();
    Background_CreateColour(b, w, h, static_cast<int32_t>(colour), false);
    Background_InitTextures();
    return b;
  }
  void layer(int32_t slot, int32_t background, float x, float y, bool tiled, bool foreground) {
    SRoomBackground& b = room->backgrounds[slot];
    b.visible = true;
    b.foreground = foreground;
    b.index = background;
    b.x = x, b.y = y;
    b.tileHorizontally = b.tileVertically = tiled;
  }
  void tile(int32_t background, float x, float y, int32_t w, int32_t h, float depth) {
    STile t{};
    t.background = background;
    t.width = w, t.height = h;
    t.x = x, t.y = y;
    t.depth = depth;
    t.xscale = t.yscale = t.alpha = 1.0f;
    t.blend = 0xFFFFFF;
    t.visible = true;
    room->AddTile(t);
  }
  // A particle system at the depth with one square particle of the colour, size w centred at (x, y).
  void square(float x, float y, float size, uint32_t colour, float depth) {
    int32_t ps = ParticleSystem_Create(), pt = ParticleType_Create();
    ParticleType_Shape(pt, 2);
    ParticleType_Size(pt, size / 64, size / 64, 0, 0);
    ParticleType_Colour1(pt, colour);
    ParticleSystem_Depth(ps, depth);
    ParticleSystem_CreateParticles(ps, x, y, pt, 1);
  }
  // An instance at the depth drawing a w x h sprite of the colour with its corner at (x, y).
  CInstance* instance(float x, float y, int32_t w, int32_t h, uint32_t colour, float depth) {
    TBitmap* bitmap =
        TBitmap_Create(w, h, 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
    int32_t sprite = Sprite_AddEmpty();
    Sprite_CreateFromBitmap(sprite, bitmap, false, false, false, true, 0, 0, true);
    TBitmap_Free(bitmap);
    int32_t object = Object_Add();
    CInstance* inst = room->CreateInstance(x, y, object);
    inst->visible = true;
    inst->SetSpriteIndex(sprite);
    inst->depth = depth;
    room->RemoveFromDepthList(inst);
    room->AddToDepthList(inst);
    return inst;
  }
  std::vector<uint32_t> screen() {
    GR_DrawSink_Flush();
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0);
    TBitmap* b = GR_D3D_GrabScreenToBitmap(0, 0, kW, kH);
    EXPECT_TRUE(b && b->width == kW && b->height == kH);
    if (b && b->width == kW && b->height == kH)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = b->pixels[y * (b->pitch / 4) + x];
    TBitmap_Free(b);
    return px;
  }
  uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * kW + x] & 0xFFFFFF; }
  std::string golden(const char* name) {
    std::vector<uint8_t> rgba;
    for (uint32_t p : screen())
      rgba.insert(rgba.end(),
                  {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255});
    return Golden_Compare(name, rgba, kW, kH);
  }
  CRoom* room = nullptr;
};

// Script colours (red in the low byte), and the read-back values of red and blue.
constexpr uint32_t kScriptRed = 0x0000FF, kScriptBlue = 0xFF0000;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080, kWhite = 0xFFFFFF;

TEST_F(RoomDraw, LayersTilesAndParticlesInDepthOrder) {
  layer(0, colourBackground(16, 16, 0x808080), 0, 0, true, false);
  int32_t green = colourBackground(16, 16, 0x00FF00);
  layer(1, colourBackground(8, 8, 0xFFFFFF), 50, 2, false, true);
  tile(green, 8, 8, 16, 16, 10);
  square(20, 20, 16, kScriptRed, 10);  // same depth: the particles come before the tile
  square(30, 30, 8, kScriptBlue, 20);   // deeper than the tile: under it
  tile(green, 30, 30, 8, 8, 0);
  Room_Draw();
  std::vector<uint32_t> px = screen();
  EXPECT_EQ(at(px, 2, 40), kGrey);  // the tiled layer fills the room
  EXPECT_EQ(at(px, 10, 10), kGreen);
  EXPECT_EQ(at(px, 20, 20), kGreen);  // the tile covers the particle at its depth
  EXPECT_EQ(at(px, 26, 26), kRed);    // the particle outside the tile
  EXPECT_EQ(at(px, 32, 32), kGreen);  // the shallower tile over the deeper particle
  EXPECT_EQ(at(px, 27, 27), kRed);    // the shallower particle over the deeper one
  EXPECT_EQ(at(px, 33, 27), kBlue);
  EXPECT_EQ(at(px, 52, 4), kWhite);  // the foreground layer on top, not tiled
  EXPECT_EQ(at(px, 60, 4), kGrey);
  EXPECT_EQ(golden("room_layers_tiles_particles"), "");
  // The same pixels through the read-back built-ins, as script colours; the _ext form keeps the alpha.
  InitGraphicFunctions();
  EXPECT_EQ(builtintest::Call("draw_getpixel", {builtintest::Real(27), builtintest::Real(27)}).real(), kScriptRed);
  EXPECT_EQ(builtintest::Call("draw_getpixel", {builtintest::Real(33), builtintest::Real(27)}).real(), kScriptBlue);
  EXPECT_EQ(builtintest::Call("draw_getpixel_ext", {builtintest::Real(27), builtintest::Real(27)}).real(),
            0xFF000000u | kScriptRed);
}

TEST_F(RoomDraw, InstancesComeBeforeParticlesAndTilesAtOneDepth) {
  int32_t green = colourBackground(16, 16, 0x00FF00);
  tile(green, 10, 10, 10, 10, 5);
  square(15, 15, 10, kScriptRed, 5);
  instance(10, 10, 10, 10, kScriptBlue, 5);
  instance(30, 10, 10, 10, kScriptBlue, 5);
  square(35, 15, 4, kScriptRed, 5);
  Room_Draw();
  std::vector<uint32_t> px = screen();
  EXPECT_EQ(at(px, 15, 15), kGreen);  // the tile last
  EXPECT_EQ(at(px, 35, 15), kRed);    // the particles over the instance
  EXPECT_EQ(at(px, 31, 11), kBlue);
  room->tiles[0].visible = false;
  tile(green, 30, 10, 10, 10, 5.001f);  // deeper by any amount: before the instance
  Room_Draw();
  px = screen();
  EXPECT_EQ(at(px, 15, 15), kRed);
  EXPECT_EQ(at(px, 31, 11), kBlue);
  EXPECT_EQ(at(px, 35, 15), kRed);
}

TEST_F(RoomDraw, ViewsDrawTheirRectanglesIntoTheirPorts) {
  layer(0, colourBackground(16, 16, 0x808080), 0, 0, true, false);
  int32_t red = colourBackground(8, 8, kScriptRed), blue = colourBackground(8, 8, kScriptBlue);
  tile(red, 0, 0, 8, 8, 0);
  tile(blue, 56, 40, 8, 8, 0);
  room->view_enabled = true;
  SRoomView& left = room->views[0];
  left = {true, 0, 0, 16, 24, 0, 0, 32, 48, 0, 0, 0, -1, -1, -1, -1};
  SRoomView& right = room->views[1];
  right = {true, 48, 24, 16, 24, 32, 0, 32, 48, 0, 0, 0, -1, -1, -1, -1};
  Room_Draw();
  std::vector<uint32_t> px = screen();
  EXPECT_EQ(at(px, 2, 2), kRed);  // the red tile at twice its size in the left port
  EXPECT_EQ(at(px, 14, 14), kRed);
  EXPECT_EQ(at(px, 17, 17), kGrey);
  EXPECT_EQ(at(px, 62, 46), kBlue);  // the blue tile in the right port's lower right corner
  EXPECT_EQ(at(px, 48, 34), kBlue);
  EXPECT_EQ(at(px, 40, 10), kGrey);
  ASSERT_NE(GR_View_GetMapping(1), nullptr);
  EXPECT_TRUE(GR_View_GetMapping(1)->inUse);
  EXPECT_FALSE(GR_View_GetMapping(2)->inUse);
  EXPECT_EQ(golden("room_two_views"), "");
}

TEST_F(RoomDraw, AFollowingViewStopsAtTheEdgeAndKeepsItsSpeed) {
  room->room_width = 200;
  room->view_enabled = true;
  CInstance* hero = instance(5, 20, 4, 4, 0xFFFFFF, 0);
  SRoomView& v = room->views[0];
  v = {true, 50, 0, 64, 48, 0, 0, 64, 48, 0, 32, 0, 4, -1, hero->id, -1};
  Room_UpdateViews();
  EXPECT_EQ(v.x, 46);  // at most 4 per frame towards the instance
  v.hspeed = -1;
  Room_UpdateViews();
  EXPECT_EQ(v.x, 0);  // not past the room's left edge
  hero->x = 190;
  Room_UpdateViews();
  EXPECT_EQ(v.x, 136);  // nor past its right edge
}

TEST_F(RoomDraw, AnUnbalancedSurfaceStackIsReported) {
  int32_t s = GR_Surface_Create(8, 8, -1);
  ASSERT_GE(s, 0);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s));
  Room_Draw();
  EXPECT_NE(
      builtintest::TakeError().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
      std::string::npos);
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
  Room_Draw();  // the next frame starts normally
  EXPECT_EQ(builtintest::TakeError(), "");
}

// Sprites drawn by the room with origin, scale, rotation and blend over a stretched background layer: a
// white 8 x 8 square with its origin at its centre, doubled across, turned 45 degrees and tinted red.
TEST_F(RoomDraw, SpritesWithOriginScaleRotationAndBlend) {
  int32_t green = colourBackground(8, 8, 0x00FF00);
  layer(0, green, 0, 24, false, false);
  room->backgrounds[0].xscale = 4, room->backgrounds[0].yscale = 2;  // stretched to 32 x 16
  auto centred = [&](float x, float y, uint32_t colour) {
    CInstance* inst = instance(x, y, 8, 8, colour, 0);
    CSprite* s = Sprite_Get(inst->sprite_index);
    s->xorigin = s->yorigin = 4;
    return inst;
  };
  CInstance* wide = centred(12, 8, 0xFFFFFF);
  wide->image_xscale = 2;
  CInstance* turned = centred(32, 12, 0xFFFFFF);
  turned->image_angle = 45;
  CInstance* tinted = centred(52, 8, 0xFFFFFF);
  tinted->image_blend = kScriptRed;
  CInstance* faded = centred(32, 36, 0xFFFFFF);  // half over the green layer, half over the black
  faded->image_alpha = 0.5f;
  Room_Draw();
  std::vector<uint32_t> px = screen();
  EXPECT_EQ(at(px, 5, 8), kWhite);  // 8 wide either side of the origin
  EXPECT_EQ(at(px, 18, 8), kWhite);
  EXPECT_EQ(at(px, 21, 8), 0u);
  EXPECT_EQ(at(px, 32, 7), kWhite);  // the turned square's corner points up
  EXPECT_EQ(at(px, 52, 8), kRed);
  EXPECT_EQ(at(px, 30, 30), kGreen);  // the layer stretched to x 31
  EXPECT_EQ(at(px, 33, 30), 0u);
  uint32_t overGreen = at(px, 29, 36), overBlack = at(px, 34, 36);
  EXPECT_NEAR(static_cast<int>(overGreen >> 16), 0x80, 2) << std::hex << overGreen;
  EXPECT_EQ(overGreen & 0xFF00, 0xFF00u);
  EXPECT_NEAR(static_cast<int>(overBlack & 0xFF), 0x80, 2) << std::hex << overBlack;
  EXPECT_EQ(golden("room_sprite_transforms"), "");
}

// The GUI layer: GUI units map onto the application surface's rectangle by the GUI size; the maximise
// mode takes its scales and offsets; an unset size is the window's pixels.
TEST_F(RoomDraw, TheGuiSizeAndMaximiseModePlaceTheGuiLayer) {
  const struct {
    const char* what;
    void (*set)();
    int left, top, right, bottom;  // the window pixels the GUI rectangle (4, 4)-(8, 8) covers
  } cases[] = {
      {"unset", [] { GR_Gui_Reset(); }, 4, 4, 8, 8},
      {"half size", [] { GR_Gui_SetSize(32, 24); }, 8, 8, 16, 16},
      {"maximise 3x2 offset 5,1", [] { const float v[4] = {3, 2, 5, 1}; GR_Gui_SetMaximise(4, v); }, 17, 9, 29, 17},
      {"maximise without offsets", [] { const float v[2] = {2, 2}; GR_Gui_SetMaximise(2, v); }, 8, 8, 16, 16},
  };
  for (const auto& c : cases) {
    Room_Draw();
    c.set();
    SMatrix ortho;
    Matrix_BuildOrtho(&ortho, kW, -kH, 1, 32000);
    GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, ortho);
    Room_SetGUIProjection();
    GR_Draw_SetDepth(0);
    GR_Draw_SetColour(kScriptRed);
    GR_Draw_Rectangle(4, 4, 7, 7, false);
    std::vector<uint32_t> px = screen();
    EXPECT_EQ(at(px, c.left, c.top), kRed) << c.what;
    EXPECT_EQ(at(px, c.right - 1, c.bottom - 1), kRed) << c.what;
    EXPECT_NE(at(px, c.left - 1, c.top), kRed) << c.what;
    EXPECT_NE(at(px, c.right, c.bottom - 1), kRed) << c.what;
    GR_Draw_Clear(0);
  }
  GR_Gui_Reset();
}

// A GUI size set inside the GUI events takes effect for what those events draw next.
TEST_F(RoomDraw, TheGuiSizeSetInsideTheGuiEventsAppliesAtOnce) {
  InitGraphicFunctions();
  Code_Function_Register("display_set_gui_size", F_DisplaySetGuiSize, 2);
  auto onBytecode = Runner_Settings().runtimeCodeOnBytecode;
  Runner_Settings().runtimeCodeOnBytecode = 0;
  GR_Gui_Reset();
  int32_t index = Object_Add();
  CObject* object = Object_Get(index);
  ASSERT_NE(object, nullptr);
  CEvent* gui = new CEvent();
  gui->text = "";  // an event with code
  gui->code = CCode::ConstructFromText(
      "display_set_gui_size(32, 24); draw_set_colour(255); draw_rectangle(4, 4, 7, 7, 0)", false);
  ASSERT_TRUE(gui->code->Compile("Object.gui.Draw.64"));
  *object->EventSlot(8, 64) = gui;
  CInstance* inst = room->CreateInstance(0, 0, index);
  inst->visible = true;
  Room_Draw();
  std::vector<uint32_t> px = screen();
  EXPECT_EQ(at(px, 8, 8), kRed);  // GUI (4, 4) at twice the size
  EXPECT_EQ(at(px, 15, 15), kRed);
  EXPECT_NE(at(px, 7, 7), kRed);
  GR_Gui_Reset();
  Runner_Settings().runtimeCodeOnBytecode = onBytecode;
}

}  // namespace

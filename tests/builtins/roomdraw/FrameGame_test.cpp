// Whole frames of games run by the runner program, their screens saved and read back: a game that turns
// 3-D mode on in a create event and keeps it, fog set every frame, and the application surface used by
// scripts (resized for pixel art, drawn by a post-draw event itself, switched off).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Graphics_API/Image_Decode.h"
#include "support/GoldenImage.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

constexpr int kW = 80, kH = 60;

std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  std::vector<uint8_t> rgba() const {
    std::vector<uint8_t> out;
    for (uint32_t p : pixels)
      out.insert(out.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                             static_cast<uint8_t>(p >> 24)});
    return out;
  }
};

// One room of kW x kH with one instance of an object whose create and step events run the code given and
// whose other events are given (type, number, code); the step event counts the frames in `frame`, saves
// the screen as shotN.png at the steps listed (step N shows what frame N - 1 drew) and ends the game after
// the last.
class FrameGame : public testing::Test {
 protected:
  struct Event {
    int32_t type, number;
    std::string code;
  };

  bool run(const std::string& create, const std::string& step, const std::vector<Event>& events,
           const std::vector<int>& shots, uint32_t roomColour = 0x404040, uint32_t windowColour = 0xFFFFFF) {
    GameDescription g;
    g.header.displayName = "frame_game_test";
    g.header.windowWidth = kW;
    g.header.windowHeight = kH;
    g.options.windowColour = windowColour;
    ObjectDesc o;
    o.name = "obj_main";
    std::string steps = "frame += 1; " + step;
    for (int n : shots) {
      std::string name = "shot" + std::to_string(n) + ".png";
      steps += "\nif (frame == " + std::to_string(n) + ") screen_save(\"" + name + "\");";
    }
    steps += "\nif (frame == " + std::to_string(shots.back()) + ") game_end();";
    o.events.push_back(EventDesc{0, 0, {"frame = 0; " + create, -1}});
    o.events.push_back(EventDesc{3, 0, {steps, -1}});
    for (const Event& e : events) o.events.push_back(EventDesc{e.type, e.number, {e.code, -1}});
    g.objects.push_back(o);
    RoomDesc r;
    r.name = "room_main";
    r.width = kW;
    r.height = kH;
    r.speed = 60;
    r.colour = roomColour;
    r.instances.push_back(InstanceDesc{});
    g.rooms.push_back(r);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!DataFile_Write(g, &bytes, &error)) {
      out = error;
      return false;
    }
    std::ofstream(dir.file("game.win"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
    // The sanitizer's stack walk on allocation can deadlock against the software GL compiler registering
    // its frames; the child records no allocation stacks.
    std::string oldAsan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (oldAsan + (oldAsan.empty() ? "" : ":") + "malloc_context_size=0").c_str(), 1);
    ProcessResult result = RunProgram(runnerPath(), {"-game", dir.file("game.win"), "-noaudio"}, dir.path());
    setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
    out = result.out;
    return result.exitCode == 0;
  }

  // The screen saved at step n; an empty picture when there is none.
  Picture shot(int n) const {
    Picture p;
    std::string name = "shot" + std::to_string(n) + ".png";
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (e.path().filename() != name) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const uint32_t* px = PNG_Load(bytes.data(), bytes.size(), &p.width, &p.height);
      if (px) p.pixels.assign(px, px + static_cast<size_t>(p.width) * p.height);
      PNG_Free();
      break;
    }
    return p;
  }

  // The lines the game printed with the "OUT:" mark.
  std::string printed() const {
    std::string lines;
    size_t at = 0;
    while ((at = out.find("OUT:", at)) != std::string::npos) {
      size_t end = out.find('\n', at);
      lines += out.substr(at + 4, end - at - 4) + "\n";
      at = end;
    }
    return lines;
  }

  TempDir dir;
  std::string out;
};

// Channels within tolerance of 0xRRGGBB, opaque.
testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 4) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>(actual >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > tolerance)
      return testing::AssertionFailure() << std::hex << actual << " is not " << expected;
  if (actual >> 24 != 0xFF) return testing::AssertionFailure() << std::hex << actual << " is not opaque";
  return testing::AssertionSuccess();
}

// 3-D mode turned on in the create event and kept: a lit block and ellipsoid on a floor under a perspective
// projection, 2-D text over them through an orthographic one, and a GUI rectangle; the same picture with
// the application surface on and off.
class ThreeDModeKept : public FrameGame, public testing::WithParamInterface<bool> {};

TEST_P(ThreeDModeKept, DrawsTheSceneTheTextAndTheGUI) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  bool appSurface = GetParam();
  std::string create =
      "d3d_start(); d3d_set_lighting(true); d3d_light_define_ambient(c_black); "
      "d3d_light_define_direction(0, 0, 1, -1, c_white); d3d_light_enable(0, true);";
  if (!appSurface) create += " application_surface_enable(false);";
  const char* draw =
      "d3d_set_projection_ext(0, -120, 70, 0, 0, 0, 0, 0, 1, 60, 80 / 60, 1, 1000);"
      "draw_set_colour(c_gray); d3d_draw_floor(-60, -60, 0, 60, 60, 0, -1, 1, 1);"
      "draw_set_colour(c_red); d3d_draw_block(-45, -10, 0, -15, 10, 30, -1, 1, 1);"
      "draw_set_colour(c_white); d3d_draw_ellipsoid(10, -15, 2, 40, 15, 32, -1, 1, 1, 24);"
      "d3d_set_lighting(false); d3d_set_hidden(false); d3d_set_projection_ortho(0, 0, 80, 60, 0);"
      "draw_set_colour(c_yellow); draw_text(2, 2, \"HI\"); d3d_set_hidden(true); d3d_set_lighting(true);";
  ASSERT_TRUE(run(create, "",
                  {{8, 0, draw},
                   {8, 64, "draw_set_colour(c_blue); draw_rectangle(70, 50, 77, 57, false);"}},
                  {4}))
      << out;
  Picture p = shot(4);
  ASSERT_EQ(p.width, kW) << out;
  EXPECT_TRUE(near(p.at(1, 58), 0x404040)) << "the room colour";
  EXPECT_TRUE(near(p.at(40, 40), 0x5B5B5B)) << "the floor lit at 45 degrees";
  EXPECT_TRUE(near(p.at(52, 26), 0xB40000)) << "the block's front face";
  EXPECT_GT(p.at(30, 21) & 0xFF, (p.at(30, 29) & 0xFF) + 40) << "the ellipsoid is lit from above";
  EXPECT_TRUE(near(p.at(3, 6), 0xFFFF00)) << "the text";
  EXPECT_TRUE(near(p.at(74, 54), 0x0000FF)) << "the GUI rectangle";
  EXPECT_EQ(Golden_Compare("frame_3d_mode_kept", p.rgba(), p.width, p.height, GoldenTolerance{8, 8}), "");
}

INSTANTIATE_TEST_SUITE_P(ApplicationSurface, ThreeDModeKept, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// Fog set after the projection in every draw event and turned off at its end: the cube's front face is
// fogged the same in the first frame and in later ones.
TEST_F(FrameGame, FogSetEveryFrameFogsEveryFrame) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  const char* draw =
      "d3d_start(); d3d_set_projection_ext(0, -100, 0, 0, 0, 0, 0, 0, 1, 60, 80 / 60, 1, 400);"
      "d3d_set_fog(true, c_white, 60, 160); draw_set_colour(c_red);"
      "d3d_draw_block(-20, -20, -20, 20, 20, 20, -1, 1, 1); d3d_set_fog(false, 0, 0, 0); d3d_end();";
  ASSERT_TRUE(run("", "", {{8, 0, draw}}, {2, 4}, 0x000000)) << out;
  // The front face is 80 away: a fifth of the way from the fog's start to its end.
  for (int n : {2, 4}) {
    Picture p = shot(n);
    ASSERT_EQ(p.width, kW) << out;
    EXPECT_TRUE(near(p.at(40, 30), 0xFF3333)) << "step " << n;
    EXPECT_TRUE(near(p.at(2, 2), 0x000000)) << "step " << n;
  }
}

// The application surface resized to half the window: the room is drawn at half the resolution and every
// pixel of it fills a 2 x 2 block of the window.
TEST_F(FrameGame, TheApplicationSurfaceResizedForPixelArt) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  const char* step =
      "if (frame == 1) show_debug_message(\"OUT:\" + string(application_surface));"
      "if (frame == 2) show_debug_message(\"OUT:\" + string(surface_exists(application_surface)) + \" \" + "
      "string(surface_get_width(application_surface)) + \" \" + "
      "string(surface_resize(application_surface, 40, 30)));";
  const char* draw = "draw_set_colour(c_red); draw_rectangle(10, 10, 29, 19, false); draw_point(51, 41);"
                     "draw_line(40, 5, 75, 20);";
  ASSERT_TRUE(run("", step, {{8, 0, draw}}, {5}, 0x000000)) << out;
  EXPECT_EQ(printed(), "-17899859\n1 80 1\n") << out;
  EXPECT_NE(out.find("Application Surface resized: w=40, h=30\n"), std::string::npos) << out;
  Picture p = shot(5);
  ASSERT_EQ(p.width, kW) << out;
  int red = 0;
  for (int y = 0; y < kH; y += 2)
    for (int x = 0; x < kW; x += 2) {
      uint32_t c = p.at(x, y);
      ASSERT_TRUE(p.at(x + 1, y) == c && p.at(x, y + 1) == c && p.at(x + 1, y + 1) == c) << x << ", " << y;
      red += c == 0xFFFF0000u;
    }
  EXPECT_GE(red, 50) << "the rectangle alone is 10 x 5 blocks";
  EXPECT_TRUE(near(p.at(20, 15), 0xFF0000));
}

// With the automatic drawing off, the window shows the window colour and what the post-draw event draws:
// here the application surface itself, moved 16 right and 8 down.
TEST_F(FrameGame, APostDrawEventDrawsTheApplicationSurfaceItself) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  ASSERT_TRUE(run("application_surface_draw_enable(false);", "",
                  {{8, 0, "draw_set_colour(c_red); draw_rectangle(0, 0, 15, 15, false);"},
                   {8, 77, "draw_surface_ext(application_surface, 16, 8, 1, 1, 0, c_white, 1);"}},
                  {4}, 0x00FF00, 0xFF0000))
      << out;
  Picture p = shot(4);
  ASSERT_EQ(p.width, kW) << out;
  EXPECT_TRUE(near(p.at(2, 2), 0x0000FF)) << "the window colour, opaque";
  EXPECT_TRUE(near(p.at(70, 4), 0x0000FF)) << "the window colour, opaque";
  EXPECT_TRUE(near(p.at(18, 10), 0xFF0000)) << "the room's rectangle, moved";
  EXPECT_TRUE(near(p.at(40, 30), 0x00FF00)) << "the room colour, moved";
}

// Switched off in the create event, the application surface is freed before it is ever drawn and the room
// is drawn straight into the window.
TEST_F(FrameGame, TheApplicationSurfaceSwitchedOff) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  const char* step =
      "if (frame == 3) show_debug_message(\"OUT:\" + string(application_surface) + \" \" + "
      "string(surface_exists(0)) + \" \" + string(application_surface_is_enabled()));";
  ASSERT_TRUE(run("application_surface_enable(false);", step,
                  {{8, 0, "draw_set_colour(c_red); draw_rectangle(0, 0, 15, 15, false);"}},
                  {4}, 0x00FF00))
      << out;
  EXPECT_EQ(printed(), "-17899859 0 0\n") << out;
  EXPECT_EQ(out.find("Application Surface created"), std::string::npos) << out;
  Picture p = shot(4);
  ASSERT_EQ(p.width, kW) << out;
  EXPECT_TRUE(near(p.at(2, 2), 0xFF0000));
  EXPECT_TRUE(near(p.at(40, 30), 0x00FF00));
}

// A draw event that leaves the red channel masked: the frame's composite honours the mask as any draw
// does, so the window keeps the red of the window colour it was cleared with and takes the rest from the
// application surface.
TEST_F(FrameGame, TheCompositeHonoursAColourMaskLeftByTheDrawEvent) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  ASSERT_TRUE(run("", "", {{8, 0, "draw_set_colour_write_enable(false, true, true, true);"}}, {4})) << out;
  Picture p = shot(4);
  ASSERT_EQ(p.width, kW) << out;
  EXPECT_TRUE(near(p.at(40, 30), 0xFF4040));
}

// An instance of an object without a sprite or a draw event draws nothing until a step gives it a sprite,
// and nothing again once the sprite is taken away: the frames in between draw the sprite.
TEST_F(FrameGame, ASpriteGivenAndTakenAtRunTime) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  const char* create =
      "var s; s = surface_create(8, 8); surface_set_target(s); draw_clear(c_red); surface_reset_target();"
      "spr = sprite_create_from_surface(s, 0, 0, 8, 8, false, false, 0, 0); surface_free(s);";
  const char* step = "if (frame == 2) sprite_index = spr; if (frame == 4) sprite_index = -1;";
  const std::vector<int> shots = {2, 3, 5};
  const uint32_t expected[3] = {0x00FF00, 0xFF0000, 0x00FF00};  // before, with and after the sprite
  ASSERT_TRUE(run(create, step, {}, shots, 0x00FF00)) << out;
  for (size_t k = 0; k < shots.size(); ++k) {
    Picture p = shot(shots[k]);
    ASSERT_EQ(p.width, kW) << out;
    EXPECT_TRUE(near(p.at(3, 3), expected[k])) << "shot " << shots[k];
    EXPECT_TRUE(near(p.at(40, 30), 0x00FF00)) << "shot " << shots[k];
  }
}

}  // namespace

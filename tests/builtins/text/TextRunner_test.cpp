// Text drawn by a game run in the runner program: fonts of the data file, fonts added from a TrueType file
// and the default font compared with golden images, and a recorded input file replayed twice to the same
// frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Graphics_API/Image_Decode.h"
#include "support/GoldenImage.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kBlockBytes = 3034;

std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

// A game of one room (width x height) with one instance whose create and step events run the code; the
// step draws on the cleared screen and saves it.
struct TextGame {
  TempDir dir;
  std::string runOut;

  bool Run(const std::string& create, const std::string& draw, int width, int height,
           const std::vector<std::string>& extra = {}) {
    GameDescription g;
    g.header.displayName = "text_runner_test";
    g.header.windowWidth = width;
    g.header.windowHeight = height;
    FontDesc f;
    f.name = "fnt_data";
    f.path = kSans;
    f.size = 14;
    f.last = 127;
    g.fonts.push_back(f);
    ObjectDesc o;
    o.name = "obj_text";
    o.events.push_back(EventDesc{0, 0, {create, -1}});
    o.events.push_back(EventDesc{3, 0, {"draw_clear(c_black);" + draw, -1}});
    g.objects.push_back(o);
    RoomDesc r;
    r.name = "room_text";
    r.width = width;
    r.height = height;
    r.colour = 0x000000;
    r.instances.push_back(InstanceDesc{});
    g.rooms.push_back(r);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!DataFile_Write(g, &bytes, &error)) {
      runOut = error;
      return false;
    }
    std::ofstream(dir.file("game.win"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::copy_file(kSans, dir.file("sans.ttf"), std::filesystem::copy_options::overwrite_existing);
    setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
    std::vector<std::string> args = {"-game", dir.file("game.win"), "-noaudio"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The sanitizer's stack walk on allocation can deadlock against the software GL compiler registering
    // its frames; the child records no allocation stacks.
    std::string oldAsan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (oldAsan + (oldAsan.empty() ? "" : ":") + "malloc_context_size=0").c_str(), 1);
    ProcessResult result = RunProgram(runnerPath(), args, dir.path());
    setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
    runOut = result.out;
    return result.exitCode == 0;
  }
  // A PNG the game saved (into its save area) as RGBA bytes; empty when there is none.
  std::vector<uint8_t> Saved(const std::string& name, int32_t* width, int32_t* height) const {
    std::vector<uint8_t> rgba;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (e.path().filename() != name) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const uint32_t* px = PNG_Load(bytes.data(), bytes.size(), width, height);
      if (!px) break;
      for (int32_t i = 0; i < *width * *height; ++i) {
        uint32_t p = px[i];
        rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                 255});
      }
      PNG_Free();
      break;
    }
    return rgba;
  }
};

// Saves the screen as NAME.png in the second step, then ends the game.
std::string saveOnSecondFrame(const std::string& name) {
  return "global.frame += 1; if (global.frame == 2) { screen_save(\"" + name + ".png\"); game_end(); }";
}

void expectGolden(TextGame& game, const std::string& name) {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rgba = game.Saved(name + ".png", &w, &h);
  ASSERT_FALSE(rgba.empty()) << game.runOut;
  GoldenTolerance tolerance;
  tolerance.maxDifferentPixels = 24;
  std::string difference = Golden_Compare(name, rgba, w, h, tolerance);
  EXPECT_EQ(difference, "");
}

TEST(TextRunner, FontsAlignmentLineBreaksAndColours) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TextGame game;
  std::string create = "global.frame = 0; global.sans = font_add(\"sans.ttf\", 12, 0, 0, 32, 127);";
  std::string draw =
      "draw_set_colour(c_white); draw_set_font(-1); draw_set_halign(fa_left); draw_set_valign(fa_top);"
      "draw_text(4, 4, \"Debug#one\\#line\");"
      "draw_set_halign(fa_right); draw_text(236, 4, 2.5);"
      "draw_set_halign(fa_center); draw_set_valign(fa_middle); draw_text_ext(120, 40, \"centred#middle\", 16, -1);"
      "draw_set_halign(fa_left); draw_set_valign(fa_top); draw_set_font(fnt_data); draw_set_colour(c_yellow);"
      "draw_text_ext(4, 60, \"wrap these words\", -1, 70);"
      "draw_text_colour(100, 60, \"Colours\", c_red, c_blue, c_lime, c_white, 1);"
      "draw_set_font(global.sans); draw_set_colour(c_aqua);"
      "draw_text_transformed(100, 150, \"Turned\", 1, 1, 30);"
      "draw_text_ext_transformed_colour(160, 110, \"Big\", -1, -1, 2, 1.5, 0, c_orange, c_orange, c_fuchsia, c_fuchsia, 0.75);"
      "draw_set_font(fnt_data); draw_set_valign(fa_bottom); draw_set_colour(c_white);"
      "draw_text(4, 196, \"bottom#lines\");" +
      saveOnSecondFrame("text_fonts");
  ASSERT_TRUE(game.Run(create, draw, 240, 200)) << game.runOut;
  expectGolden(game, "text_fonts");
}

TEST(TextRunner, HighScoreTable) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TextGame game;
  std::string create =
      "global.frame = 0; highscore_clear(); highscore_add(\"Ann\", 300); highscore_add(\"Bob\", 1200);"
      "highscore_add(\"Cy\", 45);";
  // A table whose corners lie past the 32-bit range draws nothing and must not overflow its positions.
  std::string draw =
      "draw_set_colour(c_white); draw_highscore(-2500000000, -2500000000, -2500000000, -2500000000);"
      "draw_highscore(8, 8, 152, 148);" +
      saveOnSecondFrame("text_highscore");
  ASSERT_TRUE(game.Run(create, draw, 160, 150)) << game.runOut;
  expectGolden(game, "text_highscore");
}

// A record file whose blocks carry only keyboard_string (and the last character): one text per step.
void writeRecord(const std::string& path, const std::vector<std::u16string>& texts) {
  std::ofstream out(path, std::ios::binary);
  for (const std::u16string& t : texts) {
    std::vector<uint8_t> block(kBlockBytes, 0);
    if (!t.empty()) std::memcpy(&block[0], &t.back(), 2);
    std::memcpy(&block[2], t.data(), t.size() * 2);
    out.write(reinterpret_cast<const char*>(block.data()), kBlockBytes);
  }
}

TEST(TextRunner, ARecordedInputFileReplaysToTheSameFrames) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  const std::vector<std::u16string> typed = {u"", u"h", u"hi", u"hi!", u"hi!", u"hi! x"};
  std::string create = "global.frame = 0;";
  std::string draw =
      "draw_set_colour(c_white); draw_text(2, 2, keyboard_string); global.frame += 1;"
      "screen_save(\"frame\" + string(global.frame) + \".png\"); if (global.frame == 6) game_end();";
  // The frames of a run: one hash per saved frame.
  auto run = [&](const std::vector<std::u16string>& texts) {
    TextGame game;
    writeRecord(game.dir.file("input.rec"), texts);
    EXPECT_TRUE(game.Run(create, draw, 64, 20, {"-playback", game.dir.file("input.rec")})) << game.runOut;
    std::vector<size_t> hashes;
    for (int i = 1; i <= 6; ++i) {
      int32_t w = 0, h = 0;
      std::vector<uint8_t> rgba = game.Saved("frame" + std::to_string(i) + ".png", &w, &h);
      EXPECT_FALSE(rgba.empty()) << i << game.runOut;
      hashes.push_back(std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(rgba.data()), rgba.size())));
    }
    return hashes;
  };
  std::vector<size_t> first = run(typed), second = run(typed);
  EXPECT_EQ(first, second);
  // The frames follow the record: each new text is a new picture, an unchanged one the same picture.
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[2], first[3]);
  EXPECT_EQ(first[3], first[4]);
  std::vector<std::u16string> other = typed;
  other.back() = u"hi! y";
  std::vector<size_t> third = run(other);
  EXPECT_EQ(std::vector<size_t>(third.begin(), third.end() - 1), std::vector<size_t>(first.begin(), first.end() - 1));
  EXPECT_NE(third.back(), first.back());
}

}  // namespace

// Lines that run off every edge of the window, in one batch long enough that the device draws it in runs:
// the picture is the one drawn as a single list.
TEST(TextRunner, LinesAcrossTheWindowEdges) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TextGame game;
  std::string create = "global.frame = 0; global.sans = font_add(\"sans.ttf\", 12, 0, 0, 32, 127);";
  std::string draw =
      "draw_set_colour(c_white); draw_set_font(fnt_data);"
      "for (i = 0; i < 14; i += 1) draw_text(-40 + i * 7, -6 + i * 15, \"Edges on either side of it\");"
      "draw_set_font(global.sans); draw_set_colour(c_lime);"
      "for (i = 0; i < 6; i += 1) draw_text_transformed(-20 + i * 50, 190 - i * 8, \"turned past the edge\", 1.5, 1.5, 20 + i * 25);" +
      saveOnSecondFrame("text_edges");
  ASSERT_TRUE(game.Run(create, draw, 240, 200)) << game.runOut;
  expectGolden(game, "text_edges");
}

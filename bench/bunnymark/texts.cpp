// Text submission: 1,000 and 10,000 lines of 20 characters drawn every frame with draw_text in a TrueType
// font added at 12 points (its glyph cache), and the same counts with draw_text_transformed at 1/32 scale,
// so that the fill costs next to nothing and the frame is the work of laying out, building, sending and
// drawing the glyph quads. Against the same lines printed by the reference with its compiler off
// (bench/love mode "texts").
#include <filesystem>
#include <string>

#include "bench/bunnymark/RunnerGame.h"

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontFile = "kestrun_bench_sans.ttf";  // beside the game file, in its folder
constexpr int kWidth = 800, kHeight = 600;

GameDescription textsGame(int count, bool transformed) {
  GameDescription g;
  g.header.displayName = "texts";
  g.header.windowWidth = kWidth;
  g.header.windowHeight = kHeight;
  ObjectDesc writer;
  writer.name = "writer";
  writer.events.push_back(EventDesc{
      0, 0,
      {"font = font_add(\"" + std::string(kFontFile) + "\", 12, 0, 0, 32, 127); n = " + std::to_string(count) +
           "; seed = 1;\n"
           "for (i = 0; i < n; i += 1) { seed = (seed * 16807) mod 2147483647; xs[i] = seed mod " +
           std::to_string(kWidth) + "; seed = (seed * 16807) mod 2147483647; ys[i] = seed mod " +
           std::to_string(kHeight) +
           "; }",
       -1}});
  std::string call = transformed ? "draw_text_transformed(xs[i], ys[i], line, 1 / 32, 1 / 32, 0);"
                                 : "draw_text(xs[i], ys[i], line);";
  writer.events.push_back(EventDesc{
      8, 0,
      {"draw_set_font(font); draw_set_colour(c_white); var line; line = \"The quick brown fox!\";\n"
       "for (i = 0; i < n; i += 1) " + call,
       -1}});
  g.objects.push_back(writer);
  g.objects.push_back(RunnerGame_Clock(20, count > 1000 ? 30 : 100));
  RoomDesc room;
  room.name = "page";
  room.width = kWidth;
  room.height = kHeight;
  room.speed = 100000;
  room.colour = 0x202020;
  InstanceDesc clock;
  clock.object = 1;
  room.instances.push_back(clock);
  room.instances.push_back(InstanceDesc{});
  g.rooms.push_back(room);
  return g;
}

void texts(BenchReport& report, int count, bool transformed) {
  std::error_code ignored;
  std::filesystem::copy_file(kSans, std::filesystem::temp_directory_path() / kFontFile,
                             std::filesystem::copy_options::skip_existing, ignored);
  GameDescription game = textsGame(count, transformed);
  double ours = 1e30, reference = 1e30;
  for (int run = 0; run < 3; ++run) {
    double o = RunnerGame_BestFrameMs(game);
    double r = RunnerGame_LoveMs({"texts", std::to_string(count), transformed ? "transformed" : "plain", "jitoff"});
    if (o > 0 && o < ours) ours = o;
    if (r > 0 && r < reference) reference = r;
  }
  if (ours > 1e29) {
    report.note("the runner did not run the game (is it built beside this program?)");
    return;
  }
  std::string name = std::to_string(count) + (transformed ? " draw_text_transformed at 1/32" : " draw_text") +
                     " of 20 characters, best frame (vs interpreter)";
  report.figure(name, ours, reference < 1e29 ? reference : -1, "ms", 1.2);
}

void texts1k(BenchReport& report) { texts(report, 1000, false); }
void texts10k(BenchReport& report) { texts(report, 10000, false); }
void transformed1k(BenchReport& report) { texts(report, 1000, true); }
void transformed10k(BenchReport& report) { texts(report, 10000, true); }
BENCH_CASE("texts 1k", texts1k);
BENCH_CASE("texts 10k", texts10k);
BENCH_CASE("transformed texts 1k", transformed1k);
BENCH_CASE("transformed texts 10k", transformed10k);

}  // namespace

// Games that the drawing cases run in the release runner beside this program, windowed through SDL's
// offscreen driver: a "clock" object times the frames from one step to the next (after warm-up frames)
// and prints the best as "result=<microseconds>", then ends the game.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/cases/BenchCase.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

// The runner built beside this program.
inline std::string RunnerGame_RunnerPath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "runner";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "runner";
}

// The 32 x 32 opaque frame the benchmark games draw, coloured by pixel position.
inline ImageDesc RunnerGame_DotFrame() {
  ImageDesc frame;
  frame.width = frame.height = 32;
  frame.rgba.resize(32 * 32 * 4);
  for (size_t p = 0; p < 32 * 32; ++p) {
    frame.rgba[p * 4] = static_cast<uint8_t>(p * 7);
    frame.rgba[p * 4 + 1] = static_cast<uint8_t>(p >> 2);
    frame.rgba[p * 4 + 2] = 200;
    frame.rgba[p * 4 + 3] = 255;
  }
  return frame;
}

// The clock object: best step-to-step time over `frames` frames after `warmup`.
inline ObjectDesc RunnerGame_Clock(int warmup, int frames) {
  ObjectDesc clock;
  clock.name = "clock";
  clock.depth = -1000000;
  clock.events.push_back(EventDesc{0, 0, {"frame = 0; best = 1000000000; last = get_timer();", -1}});
  clock.events.push_back(EventDesc{
      3, 0,
      {"var t; t = get_timer(); if (frame >= " + std::to_string(warmup) +
           " && t - last < best) best = t - last; last = t; frame += 1;\n"
           "if (frame == " + std::to_string(warmup + frames) +
           ") { show_debug_message(\"result=\" + string(best)); game_end(); }",
       -1}});
  return clock;
}

// Writes the game and runs it; the best frame in milliseconds, or -1 when it did not run (its file is
// then left in /tmp, as it is whenever KESTRUN_BENCH_KEEP is set).
inline double RunnerGame_BestFrameMs(const GameDescription& game) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!DataFile_Write(game, &bytes, &error)) return -1;
  std::string path = "/tmp/kestrun_bench_" + std::to_string(getpid()) + ".win";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::string result = Bench_RunReference({RunnerGame_RunnerPath(), "-game", path, "-noaudio"});
  if (result.empty()) {
    std::fprintf(stderr, "the game %s did not print its result\n", path.c_str());
    return -1;
  }
  if (!std::getenv("KESTRUN_BENCH_KEEP")) std::remove(path.c_str());
  return std::atof(result.c_str()) / 1000.0;
}

// The reference's best frame in milliseconds for a mode of bench/love, or -1 without love.
inline double RunnerGame_LoveMs(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"love", Bench_SourceDir() + "/love"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string result = Bench_RunReference(argv);
  return result.empty() ? -1 : std::atof(result.c_str());
}

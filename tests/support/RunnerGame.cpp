/*
 * Builds small games, runs the program named by RUNNER on them and picks the results out of what
 * it printed and saved. A description goes to RunnerGame_Run, which writes it as game.win into the
 * temporary directory and starts the program on it. RunnerGame_Marked then filters the output, and
 * RunnerGame_SavedPng searches the same directory, so that must still exist after the run.
 */
#include "support/RunnerGame.h"

#include <png.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/DataFile/DataFileWriter.h"

GameDescription RunnerGame_OneInstance(const std::string& name, const std::vector<EventDesc>& events,
                                       int32_t width, int32_t height) {
  GameDescription g;
  g.header.displayName = name;
  g.header.windowWidth = width;
  g.header.windowHeight = height;
  ObjectDesc o;
  o.name = "obj_main";
  o.events = events;
  g.objects.push_back(o);
  RoomDesc r;
  r.name = "room_main";
  r.width = width;
  r.height = height;
  r.instances.push_back(InstanceDesc{});
  g.rooms.push_back(r);
  return g;
}

// Nothing here sets global.frame, so the game must give it a start value: from 0, the first run of
// the event makes it 1 and the second saves the picture and ends the game. The file name lands
// inside a quoted string of the game's code, so it must not hold a double quote.
EventDesc RunnerGame_SaveSecondFrame(const std::string& file) {
  return EventDesc{3, 0, {"global.frame += 1; if (global.frame == 2) { screen_save(\"" + file + "\"); game_end(); }", -1}};
}

bool RunnerGame_Write(const GameDescription& game, const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!DataFile_Write(game, &bytes, error)) return false;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return true;
}

std::string RunnerGame_Path() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

ProcessResult RunnerGame_Run(const GameDescription& game, const TempDir& dir, const std::vector<std::string>& extraArgs) {
  std::string error;
  // When the game cannot be written, nothing is started and the result carries -1 and the writer's
  // error.
  if (!RunnerGame_Write(game, dir.file("game.win"), &error)) return ProcessResult{-1, error};
  // Keeps the user data under the temporary directory, where RunnerGame_SavedPng's recursive
  // search reaches it. The variable stays set in the test process afterwards.
  setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
  std::vector<std::string> args = {"-game", dir.file("game.win"), "-noaudio"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // The sanitizer's stack walk on allocation can deadlock against the software GL compiler registering its
  // frames; the child records no allocation stacks.
  std::string oldAsan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // Options are separated by colons, so "a=1" becomes "a=1:malloc_context_size=0", and an empty
  // text gets no leading colon.
  setenv("ASAN_OPTIONS", (oldAsan + (oldAsan.empty() ? "" : ":") + "malloc_context_size=0").c_str(), 1);
  ProcessResult result = RunProgram(RunnerGame_Path(), args, dir.path());
  // Put back so that a second run does not append the option again.
  setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
  return result;
}

std::string RunnerGame_Marked(const ProcessResult& result, const std::string& mark) {
  std::string out;
  size_t at = 0;
  while (at < result.out.size()) {
    size_t end = result.out.find('\n', at);
    std::string line = result.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Only a mark at the very start of a line counts: with mark "M:", the output "x M:0\nM:1\nM:2"
    // gives "1\n2\n", the unfinished last line included.
    if (line.rfind(mark, 0) == 0) out += line.substr(mark.size()) + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

std::vector<uint8_t> RunnerGame_SavedPng(const TempDir& dir, const std::string& name, int32_t* width,
                                         int32_t* height) {
  // The first match in any subdirectory is taken and the order of the walk is unspecified, so the
  // name should be unique under the directory. Without a match, or when decoding fails, the result
  // is empty and width and height stay untouched.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (e.path().filename() != name) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
      png_image_free(&image);
      return {};
    }
    *width = static_cast<int32_t>(image.width);
    *height = static_cast<int32_t>(image.height);
    return rgba;
  }
  return {};
}

// mklevels DESCRIPTION.json LAYOUTS_DIR OUT.json: writes the game's data description with the level
// layouts of LAYOUTS_DIR (one <room>.txt per room) added to their rooms' placed instances.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/GameLevels/LevelLayout.h"

namespace {
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mklevels DESCRIPTION.json LAYOUTS_DIR OUT.json\n");
    return 2;
  }
  std::vector<NamedLayout> layouts;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2], ec)) {
    if (entry.path().extension() != ".txt") continue;
    layouts.push_back({entry.path().stem().string(), readAll(entry.path())});
  }
  std::sort(layouts.begin(), layouts.end(), [](const NamedLayout& a, const NamedLayout& b) { return a.room < b.room; });
  std::string merged, error;
  if (!LevelLayout_Merge(readAll(argv[1]), layouts, &merged, &error)) {
    std::fprintf(stderr, "mklevels: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << merged;
  return out ? 0 : 1;
}

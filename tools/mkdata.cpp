// mkdata DESCRIPTION.json OUT.win: writes a game data file from its JSON description.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/DataFile/DataFileJson.h"
#include "tools/DataFile/DataFileWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdata DESCRIPTION.json OUT.win\n");
    return 2;
  }
  GameDescription game;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!DataFileJson_Load(argv[1], &game, &error) || !DataFile_Write(game, &bytes, &error) ||
      !DataFile_WriteFile(argv[2], bytes, &error)) {
    std::fprintf(stderr, "mkdata: %s\n", error.c_str());
    std::remove(argv[2]);
    return 1;
  }
  std::printf("mkdata: wrote %s (%zu bytes)\n", argv[2], bytes.size());
  return 0;
}

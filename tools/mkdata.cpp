// mkdata DESCRIPTION.json OUT.win: writes a game data file from its JSON description.
#include <cstdio>
#include <string>
#include <vector>

#include "Programs/ProgramInfo.h"
#include "tools/DataFile/DataFileJson.h"
#include "tools/DataFile/DataFileWriter.h"

int main(int argc, char** argv) {
  // Asked before the argument count is checked, because a call with just --help would otherwise
  // end as a usage error.
  if (Program_AnswerInfo(argc, argv, "mkdata", "DESCRIPTION.json OUT.win",
                         "Writes a game data file OUT.win from its JSON description (the format is in the\n"
                         "project's tools/README.md). Exits with code 1 when the description cannot be read or\n"
                         "the file cannot be written, and 2 on a wrong command line.\n",
                         "  --help     print this help and exit\n"
                         "  --version  print the version and exit\n"))
    return 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdata DESCRIPTION.json OUT.win\n");
    return 2;
  }
  GameDescription game;
  std::vector<uint8_t> bytes;
  std::string error;
  // The steps run left to right and stop at the first failure, so nothing is written unless the
  // description was loaded and converted.
  if (!DataFileJson_Load(argv[1], &game, &error) || !DataFile_Write(game, &bytes, &error) ||
      !DataFile_WriteFile(argv[2], bytes, &error)) {
    std::fprintf(stderr, "mkdata: %s\n", error.c_str());
    // After a failure in any step the output path is removed, so that neither a partly written
    // file nor one from an earlier run is taken for the result.
    std::remove(argv[2]);
    return 1;
  }
  std::printf("mkdata: wrote %s (%zu bytes)\n", argv[2], bytes.size());
  return 0;
}

// The engine without a game: runs the data file it finds or is given; its code is text.
#include "Programs/ProgramInfo.h"
#include "engine/app/Kestrun.h"

int main(int argc, char** argv) {
  if (Program_AnswerInfo(argc, argv, "runner", "[-game FILE] [OPTION]...",
                         "Runs a game data file on the engine: the file given with -game, else \"data.win\" beside\n"
                         "the program, else one picked in the open-file dialog. Without one it reports\n"
                         "\"Unable to find game!!\" and exits with code 1.\n",
                         kEngineOptionsHelp))
    return 0;
  return WinMain(argc, argv);
}

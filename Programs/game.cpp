// The game's executable: the engine with the game's compiled code and its data file carried inside.
#include "Game/Native/Game.h"
#include "Programs/ProgramInfo.h"
#include "engine/app/Kestrun.h"

int main(int argc, char** argv) {
  if (Program_AnswerInfo(argc, argv, "tinkermote", "[OPTION]...",
                         "The logic-circuit puzzle game: wire gates to a robot and lead it to the exit, build\n"
                         "levels and share them. Its data file is carried inside the program.\n",
                         kEngineOptionsHelp))
    return 0;
  Game_Install();
  return WinMain(argc, argv);
}

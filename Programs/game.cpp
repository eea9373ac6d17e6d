// The game's executable: the engine with the game's compiled code and its data file carried inside.
#include "Game/Native/Game.h"
#include "engine/app/Kestrun.h"

int main(int argc, char** argv) {
  Game_Install();
  return WinMain(argc, argv);
}

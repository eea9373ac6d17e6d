// The engine without a game: runs the data file it finds or is given; its code is text.
#include "engine/app/Kestrun.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }

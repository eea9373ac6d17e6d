// Process entry, start-up and shut-down: the command line and its options, the start-up sequence, the
// main loop's cycle and the game options record. The program's folders are in engine/core/Files/FileAccess.h.
#pragma once

#include "engine/core/Base/CommandLine.h"
#include "engine/core/Base/CoreHooks.h"

// Reads the options of the command line into the settings record (the argument table keeps its tokens).
void Runner_ParseCommandLine(const char* text);
bool Runner_Init();
void Runner_Startup();
bool PrepareGame();
void InitKSCFunctions();
void Runner_Shutdown();
void Runner_StopDevices();
struct HostEvent;

// One event of the window to its module: keys, characters, mouse, wheel and device changes to the input
// module (a key down then to the window for its own key), every other event to the window procedure; true
// when the program is asked to quit.
bool Runner_HandleEvent(const HostEvent& event);
// The program's message pump: every waiting event through Runner_HandleEvent and, in debug mode, to the
// debugger's windows. Installed as the core's pump by Runner_InstallHooks.
void Runner_PumpMessages();
// Installs the calls that the lower layers make upwards (the core's, the buffer table's, the world's,
// rendering's and the frame loop's hooks, the compiler's resource kinds, the loader's start-up steps);
// start-up does this first, and so do test programs, fuzz targets and in-process benchmarks.
void Runner_InstallHooks();

// The open-file dialog; a new tracked path, or null when cancelled.
char* SelectGameFile();
bool ShowOpenFileDialog(void* owner, const char* filter, char* buffer, int bufferSize);

// The '@' relocation of files in the current folder: "a@b@c" moves to "a/b/c". Only names whose
// '@'-separated parts are plain names (no "", "." or "..") move, and never out of the current folder.
void RelocateAtFiles();
// Relocates one file of the current folder; true when it moved.
bool RelocateAtFile(const char* name);

// The platform entry: runs cycles while a restart is requested and returns the exit code.
int WinMain(int argc, const char* const* argv);

// Process entry, start-up and shut-down: the command line and its options, the start-up sequence, the
// main loop's cycle, the game options record and the program's path helpers.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int kCommandLineSize = 8192;   // at most 8191 characters and the terminator
inline constexpr int kTokenSize = 4096;         // at most 4095 characters and the terminator
inline constexpr int kMaxArguments = 100;

// The fixed command-line array.
char* Runner_CommandLine();
// Joins a Linux argument vector into the command-line array so that the tokenizer sees the same tokens:
// a token holding a blank or a control character, or an empty token, is quoted; double quotes inside a
// token cannot be written and are dropped. The line is cut to 8191 characters.
void Runner_SetCommandLineFromArgv(int argc, const char* const* argv);
// Copies text into the command-line array, cut to 8191 characters.
void Runner_SetCommandLine(const char* text);

void Runner_ParseCommandLine(const char* text);
// Cuts the next token of text from pos into the token buffer and the argument table; returns the
// position after it.
int Runner_NextArgument(int pos, const char* text);
const char* Runner_TokenBuffer();
int Runner_ArgumentCount();
// The argument at index, or null outside the table.
const char* Runner_Argument(int index);

bool Runner_Init();
void Runner_Startup();
bool PrepareGame();
void InitKSCFunctions();
void Runner_Shutdown();
void Runner_PrepareRestart();
void Runner_StopDevices();
void PostQuit();
void ProcessMessages();

// A pending switch to another game file, recorded by player_run (the texts are copied).
void Runner_SetPendingSwitch(const char* gameFile, const char* exitText);
bool Runner_HasPendingSwitch();

const char* GetProgramPath();
// The folder of the game file name with a trailing separator; empty when the name has no folder.
const char* GetGameDirectory();
// The save area: a folder named after the game's display name under $XDG_DATA_HOME (default
// ~/.local/share), or under $XDG_CONFIG_HOME (default ~/.config) when the header asks for the roaming
// folder; with a trailing '/'.
const char* GetSaveDirectory();
// The display name and roaming flag that the save area is made from (set by the loader).
void Runner_SetSaveFolder(const char* displayName, bool roaming);
// The open-file dialog; a new tracked path, or null when cancelled.
char* SelectGameFile();
bool ShowOpenFileDialog(void* owner, const char* filter, char* buffer, int bufferSize);
void Runner_OnWadFound(const void* data, size_t size);
void Runner_SetReleaseMode(bool checked);

// The '@' relocation of files in the current folder: "a@b@c" moves to "a/b/c". Only names whose
// '@'-separated parts are plain names (no "", "." or "..") move, and never out of the current folder.
void RelocateAtFiles();
// Relocates one file of the current folder; true when it moved.
bool RelocateAtFile(const char* name);

// The platform entry: runs cycles while a restart is requested and returns the exit code.
int WinMain(int argc, const char* const* argv);

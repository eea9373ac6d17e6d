// The command line: the fixed array it is kept in, its tokenizer and argument table; the process-wide
// settings record (RunSettings.h) and a pending switch to another game file. Main thread only.
#pragma once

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

// Cuts the next token of text from pos into the token buffer and the argument table; returns the
// position after it.
int Runner_NextArgument(int pos, const char* text);
const char* Runner_TokenBuffer();
int Runner_ArgumentCount();
// The argument at index, or null outside the table.
const char* Runner_Argument(int index);
// Empties the argument table.
void Runner_ClearArguments();
// Replaces the tracked text in *slot with a tracked copy of text (null gives "").
void Runner_ReplaceText(char** slot, const char* text);

// A pending switch to another game file, recorded by player_run (the texts are copied).
void Runner_SetPendingSwitch(const char* gameFile, const char* exitText);
bool Runner_HasPendingSwitch();
// Turns a pending switch into the command line of the next cycle and asks for a restart.
void Runner_PrepareRestart();

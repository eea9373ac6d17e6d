// The command line's text, tokens and argument table, the process-wide settings record and a pending
// switch to another game file.
#include "engine/core/Base/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct CommandLineState {
  char line[kCommandLineSize] = "tobringames_command_line_array_starts_here_No_Really!!__It DOES!!";
  char token[kTokenSize] = {};
  char* arguments[kMaxArguments] = {};
  int argumentCount = 0;
};

CommandLineState gCmd;
RunSettings gSettings;

struct PendingSwitch {
  char* gameFile = nullptr;
  char* exitText = nullptr;
};
PendingSwitch gSwitch;

// Appends text to out as one token, quoted when it holds a separator or is empty; double quotes are dropped.
void appendToken(std::string& out, const char* text) {
  std::string t;
  // An unquoted empty token would vanish between the blanks when the line is cut up again.
  bool needsQuotes = !*text;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') continue;
    // This is the tokenizer's own separator test. The unsigned cast keeps bytes from 0x80 up, as
    // in UTF-8 names, from counting as separators.
    if (static_cast<unsigned char>(*p) < '!') needsQuotes = true;
    t += *p;
  }
  if (!out.empty()) out += ' ';
  if (needsQuotes) out += '"';
  out += t;
  if (needsQuotes) out += '"';
}

}  // namespace

RunSettings& Runner_Settings() { return gSettings; }

char* Runner_CommandLine() { return gCmd.line; }

void Runner_SetCommandLine(const char* text) {
  std::strncpy(gCmd.line, text ? text : "", kCommandLineSize - 1);
  // strncpy writes no terminator when the text fills all 8191 characters, so the last byte is set
  // here.
  gCmd.line[kCommandLineSize - 1] = '\0';
}

void Runner_SetCommandLineFromArgv(int argc, const char* const* argv) {
  std::string line;
  // The program name in argv[0] becomes a token too: game, my file and -x give game "my file" -x.
  for (int i = 0; i < argc; ++i) appendToken(line, argv[i] ? argv[i] : "");
  Runner_SetCommandLine(line.c_str());
}

// Quotes switch blank-splitting off and on and are not copied, so a"b c"d gives the one token ab
// cd; an unclosed quote runs to the end of the text. From position 0 of "  ab cd" it returns 4,
// where the next call goes on. With only blanks left it still records an empty token.
int Runner_NextArgument(int pos, const char* text) {
  // The loop below writes no terminator; clearing the whole buffer supplies it.
  std::memset(gCmd.token, 0, sizeof gCmd.token);
  auto at = [&](int i) { return static_cast<unsigned char>(text[i]); };
  while (text[pos] && at(pos) < '!') ++pos;
  int n = 0;
  bool quoted = false;
  while (text[pos] && (quoted || at(pos) >= '!')) {
    if (text[pos] == '"') {
      quoted = !quoted;
    } else if (n < kTokenSize - 1) {
      gCmd.token[n++] = text[pos];  // a longer token is cut to 4095 characters
    }
    ++pos;
  }
  // Once the table holds 100 entries a token reaches only the token buffer, while the position
  // still advances. The table owns its copies until Runner_ClearArguments frees them.
  if (gCmd.argumentCount < kMaxArguments) gCmd.arguments[gCmd.argumentCount++] = String_Duplicate(gCmd.token);
  return pos;
}

const char* Runner_TokenBuffer() { return gCmd.token; }
int Runner_ArgumentCount() { return gCmd.argumentCount; }
const char* Runner_Argument(int index) {
  if (index < 0 || index >= gCmd.argumentCount) return nullptr;
  return gCmd.arguments[index];
}

void Runner_ClearArguments() {
  for (int i = 0; i < gCmd.argumentCount; ++i) {
    MEM_FREE(gCmd.arguments[i]);
    gCmd.arguments[i] = nullptr;
  }
  gCmd.argumentCount = 0;
}

void Runner_ReplaceText(char** slot, const char* text) {
  // The old text is freed before the copy is made, so text must not point into it.
  MEM_FREE(*slot);
  *slot = String_Duplicate(text ? text : "");
}

void Runner_SetPendingSwitch(const char* gameFile, const char* exitText) {
  Runner_ReplaceText(&gSwitch.gameFile, gameFile);
  MEM_FREE(gSwitch.exitText);
  // Null stays null here, meaning no -exit argument, while a null gameFile becomes "" and still
  // counts as a pending switch.
  gSwitch.exitText = exitText ? String_Duplicate(exitText) : nullptr;
}

bool Runner_HasPendingSwitch() { return gSwitch.gameFile != nullptr; }

void Runner_PrepareRestart() {
  if (!gSwitch.gameFile) return;
  std::string line;
  appendToken(line, "-game");
  appendToken(line, gSwitch.gameFile);
  if (gSwitch.exitText) {
    appendToken(line, "-exit");
    appendToken(line, gSwitch.exitText);
  }
  // Runner_SetCommandLine would silently cut a longer line, perhaps inside a file name, so such a
  // switch is refused.
  if (line.size() <= static_cast<size_t>(kCommandLineSize - 1)) {
    if (gSwitch.exitText) std::printf("%s\n", line.c_str());
    Runner_SetCommandLine(line.c_str());
    gSettings.restartRequested = 1;
  } else {
    DebugConsole->Output("The game switch does not fit the command line; not restarting\n");
  }
  MEM_FREE(gSwitch.gameFile);
  MEM_FREE(gSwitch.exitText);
  // The switch is used up whether or not it fitted, and clearing the pointers makes
  // Runner_HasPendingSwitch false again.
  gSwitch = PendingSwitch{};
}

// Process-wide run-time settings written by the command line, "options.ini" and the data file header.
#pragma once
#include <cstdint>
#include <cstring>

struct RunSettings {
  // The call trace, and beside it a byte for each other watcher of the running code, kept by that
  // watcher's own setter: the profiler active, a debugger's evaluation, a debugger's step or breakpoints,
  // an error hook. The eight bytes read as one word (Runner_Watched) where a fast path declines to the
  // general one while anything watches.
  uint8_t callTrace = 0;          // not reset by the command-line parse
  uint8_t profilerActive = 0;
  uint8_t debuggerEvaluating = 0;
  uint8_t debuggerWatching = 0;   // a step pending or a breakpoint held
  uint8_t errorHookSet = 0;
  uint8_t watchSpare[3] = {};
  uint8_t debugMode = 0;
  uint32_t debugOverlayFlags = 0;
  uint8_t externalCallsOff = 0;
  uint8_t showErrorDialogs = 1;
  uint8_t runtimeCodeOnBytecode = 1;
  uint8_t noAudio = 0;
  uint8_t neverFullScreen = 0;
  char* gameFileName = nullptr;   // tracked block
  char* exitValue = nullptr;
  char* dirValue = nullptr;
  uint8_t inputRecording = 0;
  uint8_t inputPlayback = 0;
  char* inputFileName = nullptr;
  uint8_t platformFlag = 0;
  uint8_t softwareVertexProcessing = 0;
  uint8_t manualClearWorkaround = 0;
  uint8_t batchWorkaround = 0;
  uint8_t noAdapterWorkarounds = 0;
  uint8_t logConsoleToFile = 0;
  char* logConsoleFileName = nullptr;
  uint8_t debugConsoleToFile = 0;
  char* debugConsoleFileName = nullptr;
  uint8_t restartRequested = 0;
  uint8_t runFlag = 0;
  uint8_t newDebugger = 0;        // options.ini NewDebugger / debugIP
  int exitCode = 0;               // the process exit code once the cycles end
};

RunSettings& Runner_Settings();

// Whether anything watches the running code (the call trace or another watcher of RunSettings' first word).
inline bool Runner_Watched(const RunSettings& s) {
  uint64_t word;
  std::memcpy(&word, &s.callTrace, sizeof word);
  return word != 0;
}

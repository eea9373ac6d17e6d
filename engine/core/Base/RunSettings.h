// Process-wide run-time settings written by the command line, "options.ini" and the data file header.
#pragma once
#include <cstdint>

struct RunSettings {
  uint8_t debugMode = 0;
  uint32_t debugOverlayFlags = 0;
  uint8_t callTrace = 0;          // not reset by the command-line parse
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

// The remote debugger, the debug window and the profiler, as start-up, the consoles and the tick see them.
#pragma once

class CDebugServer {
 public:
  // True when listening.
  bool Start();
};
// The server while it runs, else null.
CDebugServer* Debug_Server();
CDebugServer* Debug_CreateServer();
void Debug_DeleteServer();
void DebuggerCreateIPSocket();
void Debug_Update();
bool Debug_IsConnected();
// Serve a connected debugger from a background thread while a modal dialog blocks the main thread.
void Debug_StartBackgroundThread();
void Debug_StopBackgroundThread();
void Debug_AppendConsoleText(const char* text);
// Console lines shown in the debug window's messages window (nothing while it does not exist).
void DebugForm_OnConsoleOutput(const char* text);
// Debug-window hook of the message pump.
void DebugForm_PreTranslateMessage();

class CProfiler {
 public:
  static void Shutdown();
};

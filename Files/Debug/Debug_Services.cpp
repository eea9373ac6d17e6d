// Debugger entry points; the server and the windows come with the debugger subsystem.
#include "Files/Debug/Debug_Services.h"

namespace {
CDebugServer* gServer = nullptr;
}

bool CDebugServer::Start() { return false; }
CDebugServer* Debug_Server() { return gServer; }
CDebugServer* Debug_CreateServer() {
  if (!gServer) gServer = new CDebugServer;
  return gServer;
}
void Debug_DeleteServer() {
  delete gServer;
  gServer = nullptr;
}
void DebuggerCreateIPSocket() {}
void Debug_Update() {}
bool Debug_IsConnected() { return false; }
void Debug_StartBackgroundThread() {}
void Debug_StopBackgroundThread() {}
void Debug_AppendConsoleText(const char*) {}
void DebugForm_OnConsoleOutput(const char*) {}
void DebugForm_PreTranslateMessage() {}
void CProfiler::Shutdown() {}

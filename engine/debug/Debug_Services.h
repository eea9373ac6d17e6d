// The remote debugger, the debug window and the profiler, as start-up, the consoles and the tick see them.
//
// The remote debugger listens on 127.0.0.1 only (port 6502, or KESTRUN_DEBUG_PORT when set), and only
// when start-up asks for it (the data file's debug byte is 0). One client at a time completes the
// handshake; then its requests are served by Debug_Update each tick, by the wait at a breakpoint, a
// step or a run-time error, and by the background poller while a modal dialog is open.
#pragma once
#include <cstdint>

#include "engine/core/Profiler/Profiler.h"

class CDebugServer {
 public:
  // True when listening.
  bool Start();
};
// The server while it runs, else null.
CDebugServer* Debug_Server();
CDebugServer* Debug_CreateServer();
// Closes the listener and the client and forgets the state (shut-down, tests).
void Debug_DeleteServer();
void DebuggerCreateIPSocket();
// Sends the UDP ping to options.ini's debugIP at most every half second.
void PingIP();
// While paused: a press of the left button picks the instance under the mouse (request 14 reports it).
void Debug_PickInstanceUnderMouse();
void DebuggerDestroyIPSocket();
void Debug_Update();
bool Debug_IsConnected();
void Debug_SetConnected(bool connected);
bool Debug_IsPaused();
void Debug_SetPaused(bool paused);
// Records the step origin from the code paused in (if any) and lets the game run until the step ends.
void Debug_Step(int32_t mode);
void Debug_ClearBreakpoints();
// Serves the debugger until it resumes (0) or asks for a step (1).
int32_t Debug_WaitWhilePaused();
// A run-time error while a debugger is connected: keeps the error text for the next state dump and
// waits as at a breakpoint; the game then goes on as if the error had been ignored.
void Debug_WaitAtError(const char* text);
// Polls the server once: accepts, reads and answers (waiting at most 100 microseconds for bytes).
void Debug_Poll();
// Serve a connected debugger from a background thread while a modal dialog blocks the main thread.
void Debug_StartBackgroundThread();
void Debug_StopBackgroundThread();
// Keeps console output for the debugger while capture is on (on once the server has started).
void Debug_AppendConsoleText(const char* text);
void Debug_SetConsoleCapture(bool on);
// Console lines shown in the debug window's messages window (nothing while it does not exist).
void DebugForm_OnConsoleOutput(const char* text);
// Debug-window hook of the message pump for each of the game window's messages: nothing to route, since
// the debugger window's keys and wheel reach it through its own events.
void DebugForm_PreTranslateMessage();
// Draws the debugger window and acts on what the user did in it since the last call (the message pump,
// once per pass). Nothing without a form, or while a command it runs pumps messages again.
void DebugForm_Present();

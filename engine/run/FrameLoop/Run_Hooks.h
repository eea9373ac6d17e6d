// What the frame loop asks of the layers above it: serving a connected debugger once a tick, the debug
// window of debug mode (made with the game, refreshed each frame, closed at its end), and the platform's
// push notifications. Start-up installs them (Runner_InstallHooks); until then there is no debugger, no
// window and no notification.
#pragma once

struct SRunHooks {
  void (*debuggerUpdate)();
  bool (*debugWindowExists)();
  void (*debugWindowCreate)();  // makes the window (hidden) when there is none
  void (*debugWindowDelete)();  // closes and deletes it; nothing when there is none
  void (*debugWindowUpdate)();  // refreshes it when there is one
  void (*pushEvents)();         // the platform's queued push notifications, before the request list
};

// Installs the hooks (copied; null clears them all).
void Run_SetHooks(const SRunHooks* hooks);
const SRunHooks& Run_Hooks();

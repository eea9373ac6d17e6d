// SIGINT and SIGTERM: the first asks the frame loop to end at its next frame (a Quit event); a program
// that has not ended kStopGraceSeconds later (a script that never returns to the frame loop), or a second
// stop signal, ends at once by that signal's default action. A handler that was there before (SDL's own,
// which queues a quit, or a fuzzer's) still runs first; a signal the process was started ignoring stays
// ignored.
#pragma once

constexpr unsigned kStopGraceSeconds = 5;

// Installs the handlers and starts the grace watchdog; called once video is up. Later calls do nothing.
void StopSignal_Install();

// True once for each stop signal that arrived since the last call.
bool StopSignal_Take();

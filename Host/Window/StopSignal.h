// SIGINT and SIGTERM: the first asks the frame loop to end at its next frame (a Quit event); a program
// that has not ended kStopGraceSeconds later (a script that never returns to the frame loop), or a second
// stop signal, ends at once by that signal's default action.
#pragma once

constexpr unsigned kStopGraceSeconds = 5;

// Installs the handlers (over SDL's own, which only queue a quit); called once video is up.
void StopSignal_Install();

// True once for each stop signal that arrived since the last call.
bool StopSignal_Take();

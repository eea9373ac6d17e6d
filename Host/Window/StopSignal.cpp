#include "Host/Window/StopSignal.h"

#include <signal.h>
#include <unistd.h>

namespace {

// Written by the handlers, read by the main thread: only lock-free atomic words.
volatile sig_atomic_t pendingStops = 0;
volatile sig_atomic_t stopsSeen = 0;
volatile sig_atomic_t lastStop = SIGTERM;

// Ends the process by the signal's default action, so the parent sees the signal that ended it.
void endBy(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

void onStop(int sig) {
  lastStop = sig;
  if (++stopsSeen >= 2) endBy(sig);
  pendingStops = 1;
  alarm(kStopGraceSeconds);
}

void onGraceOver(int) { endBy(lastStop); }

void handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

}  // namespace

void StopSignal_Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  handle(SIGINT, onStop);
  handle(SIGTERM, onStop);
  handle(SIGALRM, onGraceOver);
}

bool StopSignal_Take() {
  if (!pendingStops) return false;
  pendingStops = 0;
  return true;
}

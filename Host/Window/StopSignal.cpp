#include "Host/Window/StopSignal.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// Shared by the handler and the main thread or the watchdog: lock-free words, and a semaphore, whose
// post is safe in a handler. None is ever destroyed, so the watchdog may wait on it through exit.
volatile sig_atomic_t pendingStops = 0;
volatile sig_atomic_t stopsSeen = 0;
volatile sig_atomic_t lastStop = SIGTERM;
sem_t firstStop;
struct sigaction previous[2];

// Ends the process by the signal's default action, so the parent sees the signal that ended it.
void endBy(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

void onStop(int sig, siginfo_t* info, void* context);

void handle(int slot) {
  struct sigaction action {};
  action.sa_sigaction = onStop;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(kStopSignals[slot], &action, nullptr);
}

void onStop(int sig, siginfo_t* info, void* context) {
  const int slot = sig == SIGINT ? 0 : 1;
  lastStop = sig;
  stopsSeen = stopsSeen + 1;
  if (stopsSeen >= 2) endBy(sig);
  pendingStops = 1;
  sem_post(&firstStop);
  const struct sigaction& before = previous[slot];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler) {
    before.sa_handler(sig);
  }
  // SDL's handler puts itself back with signal(): this one stays in front.
  handle(slot);
}

// Waits for the first stop signal, gives the frame loop its grace, then ends the process.
void watchdog() {
  while (sem_wait(&firstStop) != 0) {
  }
  std::this_thread::sleep_for(std::chrono::seconds(kStopGraceSeconds));
  endBy(lastStop);
}

}  // namespace

void StopSignal_Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  sem_init(&firstStop, 0, 0);
  std::thread(watchdog).detach();
  for (int slot = 0; slot < 2; ++slot) {
    sigaction(kStopSignals[slot], nullptr, &previous[slot]);
    if (!(previous[slot].sa_flags & SA_SIGINFO) && previous[slot].sa_handler == SIG_IGN) continue;
    handle(slot);
  }
}

bool StopSignal_Take() {
  if (!pendingStops) return false;
  pendingStops = 0;
  return true;
}

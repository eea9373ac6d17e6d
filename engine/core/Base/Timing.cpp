/*
 * Measures time from a resettable start point on a monotonic clock, and waits by sleeping
 * coarsely, then polling while messages are pumped.
 */
#include "engine/core/Base/Timing.h"

#include <chrono>
#include <thread>

#include "engine/core/Base/CoreHooks.h"

namespace {
std::chrono::steady_clock::time_point gStart = std::chrono::steady_clock::now();
}

void Timing_Init() { gStart = std::chrono::steady_clock::now(); }

int64_t Timing_Microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - gStart).count();
}

void Timing_Sleep(int64_t n) {
  if (n <= 0) return;
  if (n > 3000000) n = 3000000;
  int64_t start = Timing_Microseconds();
  int64_t end = start + n;
  // Leaves at least 1 ms to the polling loop: 2500 sleeps 1 ms and polls the rest.
  if (n >= 2000) std::this_thread::sleep_for(std::chrono::milliseconds((n - 1000) / 1000));
  for (;;) {
    ProcessMessages();
    int64_t now = Timing_Microseconds();
    // now falls below start if Timing_Init runs during the wait.
    if (now >= end || now < start) break;
  }
}

void SleepMicroseconds(int64_t n) { Timing_Sleep(n); }

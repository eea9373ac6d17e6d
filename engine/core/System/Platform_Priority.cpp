/*
 * Turns a priority level into a process class, a thread priority and one nice value, then hands
 * that nice value alone to setpriority.
 */
#include "engine/core/System/Platform_Priority.h"

#include <sys/resource.h>

namespace {

// Nice values of the classes and what each thread priority adds to them.
constexpr int32_t kNiceNormal = 0;
constexpr int32_t kNiceHigh = -10;
constexpr int32_t kNiceIdle = 19;

int32_t threadOffset(ThreadPriority thread) {
  switch (thread) {
    case ThreadPriority::Lowest:
      return 5;
    case ThreadPriority::BelowNormal:
      return 2;
    case ThreadPriority::AboveNormal:
      return -2;
    case ThreadPriority::Highest:
      return -5;
    // Normal adds nothing; Idle would land here too, but make returns before asking when the class
    // is Idle.
    default:
      return 0;
  }
}

SProgramPriority make(ProcessClass processClass, ThreadPriority thread) {
  // The thread offset is skipped because 19 is already the highest nice value.
  if (processClass == ProcessClass::Idle) return {processClass, thread, kNiceIdle};
  int32_t base = processClass == ProcessClass::High ? kNiceHigh : kNiceNormal;
  // Level 2 gives -10 + -5 = -15 and level -2 gives 0 + 5 = 5, both inside -20 to 19.
  return {processClass, thread, base + threadOffset(thread)};
}

}  // namespace

SProgramPriority Platform_PriorityForLevel(int32_t level) {
  switch (level) {
    case 1:
      return make(ProcessClass::Normal, ThreadPriority::AboveNormal);
    case 2:
    case 3:  // real-time is never asked for
      return make(ProcessClass::High, ThreadPriority::Highest);
    case -1:
      return make(ProcessClass::Normal, ThreadPriority::BelowNormal);
    case -2:
      return make(ProcessClass::Normal, ThreadPriority::Lowest);
    case -3:
      return make(ProcessClass::Idle, ThreadPriority::Idle);
    default:
      return make(ProcessClass::Normal, ThreadPriority::Normal);
  }
}

bool Platform_SetProgramPriority(int32_t level) {
  // An id of 0 means the caller; setpriority returns -1 on failure.
  return setpriority(PRIO_PROCESS, 0, Platform_PriorityForLevel(level).nice) == 0;
}

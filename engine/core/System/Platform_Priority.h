// The scheduling priority of the program, asked for by level from -3 (idle) to 3.
#pragma once
#include <cstdint>

// The scheduling the program asks for at a set_program_priority level. Real-time scheduling is never
// asked for: level 3 gets what level 2 gets. Everything runs under the normal time-sharing policy with
// the nice value below (lower is more CPU time; -20 to 19).
enum class ProcessClass { Idle, Normal, High };
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest };
struct SProgramPriority {
  ProcessClass processClass;
  ThreadPriority thread;
  int32_t nice;
};
// The level (already rounded): 1 normal/above normal, 2 and 3 high/highest, -1 normal/below normal,
// -2 normal/lowest, -3 idle/idle, anything else normal/normal.
SProgramPriority Platform_PriorityForLevel(int32_t level);
// Gives the calling thread the level's nice value; false when the system refused (lowering the nice
// value needs the privilege to).
bool Platform_SetProgramPriority(int32_t level);

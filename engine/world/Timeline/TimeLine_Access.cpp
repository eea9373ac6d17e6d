/*
 * Looks a time line up by exact name: indices are scanned upward, and a slot without a time line
 * is skipped before its placeholder name could match.
 */
#include "engine/world/Timeline/TimeLine_Access.h"

#include <cstring>

#include "engine/world/Timeline/TimeLine.h"

int32_t TimeLine_Find(const char* name) {
  if (!name) return -1;
  int32_t count = TimeLine_Count();
  for (int32_t i = 0; i < count; ++i) {
    if (TimeLine_Exists(i) && std::strcmp(TimeLine_GetName(i), name) == 0) return i;
  }
  return -1;
}

// The event that code runs in, which run-time error reports name.
#pragma once
#include <cstdint>

// The event type of a shader compile and of a time-line moment.
inline constexpr int32_t EVENT_TYPE_SHADER = -1;
inline constexpr int32_t EVENT_TYPE_TIMELINE = 100000;

// The current-event context: performing an event sets the object, type and number around each run,
// the prepare steps around each compile. The action number stays 0.
struct SEventContext {
  int32_t objectIndex = 0;
  int32_t type = 0;
  int32_t number = 0;
  int32_t actionNumber = 0;
};
SEventContext& Event_Context();

// The step, alarm and asynchronous dispatchers.
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Events_Internal.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

// Lowers the instance's alarm and performs it when it reaches 0. While a room change is pending the
// alarm is left as it is, so the event is not lost (it cannot run until the change is done).
void stepAlarm(CInstance* instance, int32_t objectIndex, void* context) {
  int32_t alarm = *static_cast<const int32_t*>(context);
  if (Run_GetRoomChange() != kRoomChangeNone) return;
  int32_t value = instance->GetAlarm(alarm);
  if (value < 0) return;
  instance->SetAlarm(alarm, --value);
  if (value == 0) PerformEvent(instance, instance, objectIndex, ev_alarm, alarm);
}

bool isAsyncEvent(int32_t number) {
  return (number >= 60 && number <= 64) || number == 67 || (number >= 69 && number <= 72);
}

}  // namespace

void Dispatch_Step(int32_t kind) {
  ProfilerSection section(kSectionStepRow);
  Events_PerformListed(ev_step, kind);
}

void Dispatch_Alarms() {
  ProfilerSection section(kSectionAlarms);
  for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm)
    Events_ForEachListed(ev_alarm, alarm, stepAlarm, &alarm, false);
}

void Dispatch_AsyncEvent(int32_t number) {
  if (isAsyncEvent(number)) Events_PerformListed(ev_other, number);
}

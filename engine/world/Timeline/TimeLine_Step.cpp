// Running time lines: performing one moment and the per-step pass over the room.
#include "engine/core/Base/Value.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/code/Script.h"
#include "engine/world/Timeline/TimeLine.h"

namespace {

// Runs moment k of a time line for self and other with the event globals set to the moment. The
// caller keeps the time line alive (BeginRun) around the call.
void performMoment(CTimeLine* line, int32_t tl, CInstance* self, CInstance* other, int32_t k) {
  // Checked before each moment, so once one moment asks for a room change the later ones of the
  // same step are skipped.
  if (World_RoomChangePending()) return;
  TimeLineAction action = line->GetMomentEvent(k);
  if (action == 0) return;
  SEventContext& context = Event_Context();
  // The moment may run while another event's values are in the context, so the three fields set
  // here are put back afterwards.
  SEventContext saved = context;
  context.objectIndex = tl;
  context.type = EVENT_TYPE_TIMELINE;
  context.number = line->GetMomentTime(k);
  // The low bit tells the two kinds of action apart. Set, the remaining bits are a script index,
  // so 13 runs script 6; clear, the value itself is a CEvent pointer, which relies on those
  // pointers being even.
  if (action & 1u) {
    SValue result{};
    Script_Execute(static_cast<int32_t>(action >> 1), self, other, 0, &result, nullptr);
    Value_Free(&result);
  } else {
    reinterpret_cast<CEvent*>(action)->Execute(self, other);
  }
  context.objectIndex = saved.objectIndex;
  context.type = saved.type;
  context.number = saved.number;
}

// The serial is the one taken at the start of the pass: an instance with a higher creationSerial
// waits for a later step. Zero speed counts as not running here.
bool runsTimeLine(const CInstance* instance, uint64_t serial) {
  return !instance->destroyed && !instance->deactivated && instance->creationSerial <= serial &&
         instance->timeline_running && instance->Track().timeline_speed != 0.0f;
}

// Advances one instance's position and performs the moments passed, in the direction of travel. Stops
// early when the time line is deleted by one of its moments.
void stepInstance(CInstance* instance, CTimeLine* line, int32_t tl) {
  // Read once, so a moment that changes the speed affects the next step, not this one.
  float speed = instance->Track().timeline_speed;
  if (speed > 0.0f) {
    // Forward travel covers the old position but not the new one. With moments at 4, 5 and 6,
    // going from 4 at speed 2 performs 4 and 5; 6 is left for the next step, so no moment runs
    // twice. The position moves before the moments run, so they see the new value and may
    // overwrite it.
    int32_t first = line->FirstMomentAtOrAfter(instance->EditTrack().timeline_position);
    instance->EditTrack().timeline_position += speed;
    int32_t end = line->FirstMomentAtOrAfter(instance->EditTrack().timeline_position);
    for (int32_t k = first; k < end && !line->IsDeleted(); ++k) performMoment(line, tl, instance, instance, k);
    if (line->IsDeleted()) return;
    int32_t count = line->GetMomentCount();
    // Strictly past the last moment: landing exactly on it has not performed it yet, so wrapping
    // there would lose it. The wrap goes to 0 and drops the excess: with the last moment at 10,
    // 10.5 becomes 0, not 0.5.
    if (instance->timeline_loop && count > 0 &&
        instance->EditTrack().timeline_position > static_cast<float>(line->GetMomentTime(count - 1)))
      instance->EditTrack().timeline_position = 0.0f;
  } else {
    // The mirror image for negative speed: from 6 at speed -2 the moments at 6 and 5 run, and 4
    // waits for the next step.
    int32_t first = line->LastMomentAtOrBefore(instance->EditTrack().timeline_position);
    instance->EditTrack().timeline_position += speed;
    int32_t end = line->LastMomentAtOrBefore(instance->EditTrack().timeline_position);
    for (int32_t k = first; k > end && !line->IsDeleted(); --k) performMoment(line, tl, instance, instance, k);
    if (line->IsDeleted()) return;
    int32_t count = line->GetMomentCount();
    // Position 0 itself does not wrap, because a moment at 0 is still to be performed on the next
    // step.
    if (instance->timeline_loop && count > 0 && instance->EditTrack().timeline_position < 0.0f)
      instance->EditTrack().timeline_position = static_cast<float>(line->GetMomentTime(count - 1));
  }
}

}  // namespace

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t tl, int32_t k) {
  if (World_RoomChangePending()) return;
  CTimeLine* line = TimeLine_Get(tl);
  if (!line) return;
  // Between BeginRun and EndRun a TimeLine_Delete from inside the moment only marks the line
  // instead of freeing it. Do not use the line after EndRun.
  line->BeginRun();
  performMoment(line, tl, self, other, k);
  line->EndRun();
}

bool TimeLine_AnyRunning() {
  CRoom* room = Room_GetCurrent();
  if (!room) return false;
  for (const CInstance* i = room->activeFirst; i; i = i->next) {
    // Unlike runsTimeLine, this ignores the speed, so an instance halted at speed 0 still counts.
    if (!i->destroyed && !i->deactivated && i->timeline_running && TimeLine_Exists(i->Track().timeline_index)) return true;
  }
  return false;
}

void TimeLine_Step() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  uint64_t serial = Instance_TakeSerial();
  CInstance* next = nullptr;
  for (CInstance* instance = room->activeFirst; instance; instance = next) {
    // Taken before any moment runs, since a moment may change this instance's place in the list.
    next = instance->next;
    if (!runsTimeLine(instance, serial)) continue;
    int32_t tl = instance->Track().timeline_index;
    CTimeLine* line = TimeLine_Get(tl);
    // With no moments the position is not advanced either.
    if (!line || line->GetMomentCount() == 0) continue;
    line->BeginRun();
    stepInstance(instance, line, tl);
    line->EndRun();
  }
}

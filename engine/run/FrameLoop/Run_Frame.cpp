// One frame: its phases in their fixed order, the deferred changes applied between them, and the motion
// step.
#include <cmath>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/render/Graphics_API/TimingMarks.h"
#include "engine/run/FrameLoop/Run_Hooks.h"
#include "engine/render/Drawing/Graphics_ReadBack.h"
#include "engine/input/IO_Services.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/physics/Physics_Step.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main_Internal.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

constexpr uint32_t kMarkColourIO = 0xFF00FFu;
constexpr uint32_t kMarkColourUpdate = 0x00FF00u;
constexpr uint32_t kMarkColourDraw = 0xFF0000u;
constexpr uint32_t kMarkColourScroll = 0x0000FFu;

// Applies the deferred changes; true when the frame goes on (no room change pending).
bool deferredAndCheck() {
  // The room change is read after the deferred work, so a change which that work asks for stops
  // the frame too.
  Run_ProcessDeferred();
  return Run_State().roomChange == kRoomChangeNone;
}

// Lets the later phases skip the time line step, and tells the motion step whether an instance
// follows a path.
struct SAnimationScan {
  bool anyTimeLine = false;
  bool anyPath = false;
};

// Previous positions, image animation with its animation-end event, and what the later phases need.
SAnimationScan animateInstances() {
  SAnimationScan scan;
  CRoom* room = Room_GetCurrent();
  if (!room) return scan;
  // Only an animation-end event run in this walk could give an object that event: without one at the
  // start, none is looked for.
  const bool animationEnd = Object_AnyHasEvent(ev_other, ev_animation_end);
  for (CInstance* i = room->activeFirst; i;) {
    Instance_PrefetchAhead(i, INSTANCE_PREFETCH_AHEAD);
    // Taken before an event can run, so the walk does not depend on this instance's links
    // afterwards.
    CInstance* next = i->next;
    // Saved before the frame's step events and motion. The collision dispatcher puts instances
    // back here when a solid is met.
    i->xprevious = i->x;
    i->yprevious = i->y;
    if (i->HasTrack()) i->EditTrack().path_positionprevious = i->Track().path_position;
    i->image_index += i->image_speed;
    float frames = static_cast<float>(i->GetImageNumber());
    // At most one wrap per frame. With 4 frames and a speed of 0.5, an index of 3.75 becomes 4.25
    // and wraps to 0.25.
    if (Convert_RealToInt32(i->image_index) >= static_cast<int32_t>(frames)) {
      i->image_index -= frames;
      if (animationEnd) PerformEvent(i, i, i->object_index, ev_other, ev_animation_end);
    } else if (i->image_index < 0.0f) {
      // Running backwards, with 4 frames an index of 0.25 at speed -0.5 becomes -0.25 and wraps to
      // 3.75.
      i->image_index += frames;
      if (animationEnd) PerformEvent(i, i, i->object_index, ev_other, ev_animation_end);
    }
    // Read after the animation-end event, so a time line or path which that event starts is
    // counted.
    if (i->timeline_running) scan.anyTimeLine = true;
    if (i->path_index >= 0) scan.anyPath = true;
    i = next;
  }
  return scan;
}

// The phases from the begin step to the end step; false when a room change stopped the frame.
bool updatePhases(const SAnimationScan& scan) {
  // Deferred changes are applied after each phase, so the next one works on the settled state. A
  // pending room change leaves the remaining phases out.
  Dispatch_Step(ev_step_begin);
  if (!deferredAndCheck()) return false;
  Network_Process();
  Steam_Tick();
  if (!deferredAndCheck()) return false;
  if (scan.anyTimeLine) {
    TimeLine_Step();
    if (!deferredAndCheck()) return false;
  }
  Dispatch_Alarms();
  if (!deferredAndCheck()) return false;
  Dispatch_Keyboard();
  if (!deferredAndCheck()) return false;
  Dispatch_Joystick();
  if (!deferredAndCheck()) return false;
  Dispatch_Mouse();
  if (!deferredAndCheck()) return false;
  Dispatch_Step(ev_step_normal);
  if (!deferredAndCheck()) return false;
  // True means a physics world made the motion, and the collision dispatch below is then left out.
  bool physics = Run_UpdateMotion(scan.anyPath);
  if (!deferredAndCheck()) return false;
  Dispatch_OutsideBoundary();
  if (!deferredAndCheck()) return false;
  Async_ProcessRequests();
  if (!deferredAndCheck()) return false;
  if (!physics) {
    Dispatch_Collisions();
    if (!deferredAndCheck()) return false;
  }
  Dispatch_Step(ev_step_end);
  return deferredAndCheck();
}

}  // namespace

void Run_Frame() {
  SRunState& s = Run_State();
  SRunGlobals& g = Globals_Run();
  int64_t now = Run_Now();
  // Measured from the start of one frame to the start of the next, and updated even when the frame
  // stops early.
  s.clock.deltaTime = now - s.clock.previousFrame;
  s.clock.previousFrame = now;
  if (s.queuedLoad) s.queuedLoad();

  TimingMark_Begin(kMarkColourIO, "IO&Tobrin");
  IO_Update();
  Tobrin_Tick();
  TimingMark_End();
  // Input and Tobrin_Tick still run for an inactive window, but there are no events, no drawing
  // and no frame count. As previousFrame was already moved on, the pause does not pile up in
  // deltaTime.
  if (Option_Word(kOptFreezeInactive) && !GR_Window_IsActive()) return;

  TimingMark_Begin(kMarkColourUpdate, "Update");
  SAnimationScan scan = animateInstances();
  if (!updatePhases(scan)) {
    // The mark opened above must be closed on this way out as well. Drawing, scrolling and the
    // frame count are skipped for the stopped frame.
    TimingMark_End();
    return;
  }
  ParticleSystem_UpdateAll();
  TimingMark_End();

  TimingMark_Begin(kMarkColourDraw, "Draw");
  if (CRoom* room = Room_GetCurrent()) room->DestroyMarkedInstancesIfAny();
  if (g.drawingEnabled) {
    Room_Draw();
    Run_ProcessDeferred();
  }
  TimingMark_End();

  TimingMark_Begin(kMarkColourScroll, "Scroll");
  if (CRoom* room = Room_GetCurrent()) room->ScrollBackgrounds();
  Run_ProcessDeferred();
  ++g.frameNumber;
  if (Runner_Settings().debugMode && Run_Hooks().debugWindowUpdate) Run_Hooks().debugWindowUpdate();
  TimingMark_End();
}

// Returns true only when the room's physics world was stepped, and false after plain motion or
// without a room.
bool Run_UpdateMotion(bool anyPath) {
  ProfilerSection section(kSectionMotion);
  CRoom* room = Room_GetCurrent();
  if (!room) return false;
  if (room->physicsWorld) {
    PhysicsWorld_Step(room->physicsWorld, Globals_RoomSpeed(), anyPath);
    return true;
  }
  // Instances created by an end-of-path event carry a newer serial. The walk may still move them,
  // but they get no such event in this pass.
  uint64_t serial = Instance_TakeSerial();
  for (CInstance* i = room->activeFirst; i;) {
    Instance_PrefetchAhead(i, INSTANCE_PREFETCH_AHEAD);
    CInstance* next = i->next;
    // At rest, without friction, gravity or a path, an instance has nothing to do here.
    if (i->hspeed == 0.0f && i->vspeed == 0.0f && i->friction == 0.0f && i->gravity == 0.0f && i->path_index < 0 &&
        !std::isnan(i->x) && !std::isnan(i->y)) {
      // A NaN position fails the test above on purpose, so such an instance still goes through the
      // full motion.
      i = next;
      continue;
    }
    // The order matters: friction and gravity change the speed first, then the path is followed,
    // then the resulting speed moves the instance.
    i->ApplyFrictionGravity();
    bool ended = i->UpdatePath();
    if (ended && i->creationSerial <= serial) PerformEvent(i, i, i->object_index, ev_other, ev_end_of_path);
    // The speed is read after the event, so a speed set at the end of the path already counts in
    // this step.
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
    i = next;
  }
  return false;
}

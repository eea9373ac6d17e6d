// The Action family: the built-ins behind the drag-and-drop actions, registered by InitActionFunctions
// (Library_Services.h). Positions, speeds and counters are relative to the calling instance while the
// relative flag (Event_GetRelative) is set.
#pragma once
#include <cstdint>

class CInstance;

inline constexpr int32_t kActionParticleSlots = 16;

// Destroys the instance as action_kill_object does: nothing when it is already being destroyed,
// otherwise its destroy event runs and it leaves at the end of the step.
void F_ActionKillObject_Direct(CInstance* self);

// The type and emitter of an action particle slot (-1 when empty or when the slot is outside 0 to 15).
int32_t Action_ParticleType(int32_t slot);
int32_t Action_ParticleEmitter(int32_t slot);
// The full-screen choice last given to action_show_video.
bool Action_VideoFullScreen();

// Events and their dispatch: the event type and number scheme, performing one event through an object's
// parent chain with the event globals set and the nesting limited, performing an event for every instance
// of the room, the per-event object lists built at game start, and the per-step dispatchers the frame
// calls in a fixed order.
//
// Order of instances within one dispatched event: objects in ascending object index (those listed for the
// event, inherited handlers included), and within an object its own instance list oldest first. Every pass
// takes a new creation serial and skips instances created after it began, and instances marked destroyed
// or deactivated. While a room change is pending no event runs except the create event of a persistent
// instance.
#pragma once
#include <cstdint>

#include "engine/world/Object/Event_Types.h"
#include "engine/world/Object/Object_EventLists.h"

class CEvent;
class CInstance;

// Performing events.

// Performs (type, number) of object o's chain for self and other; 1 when a handler ran without error, 0
// when nothing ran or it failed. Nested deeper than EVENT_NESTING_LIMIT: the fatal recursion error
// (room change -400) and nothing runs.
int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// PerformEvent with self's own object; 0 for a null self.
int32_t PerformEventInstance(CInstance* self, CInstance* other, int32_t type, int32_t number);
// PerformEventInstance for an event that a running code performs (event_user, event_perform).
int32_t PerformEventCalled(CInstance* self, CInstance* other, int32_t type, int32_t number);
// The running event's handler of the parent of the object that owns it (event_inherited), for self and
// other; 0 for a null self, an owner without a parent, or as PerformEvent.
int32_t PerformEventInherited(CInstance* self, CInstance* other);
// The event for every live, active instance of the current room in active-list order (ascending depth),
// each as self and other. Nothing while a room change is pending.
void PerformEventAll(int32_t type, int32_t number);
// The event for every instance listed for it (see the order above), each as self and other.
void Events_PerformListed(int32_t type, int32_t number);
// The count of events being performed right now.
int32_t Event_NestingDepth();

// Per-step dispatchers, called by the frame in its order.

// Step kind ev_step_normal, ev_step_begin or ev_step_end for the listed instances.
void Dispatch_Step(int32_t kind);
// Alarms 0..11 in turn: counts down the alarm of each listed instance and performs it when it reaches 0.
void Dispatch_Alarms();
// Keyboard, key-press and key-release events for keys 8..255, then the any-key and no-key events.
void Dispatch_Keyboard();
// Joystick direction and button events (global mouse events) for the joysticks that answered.
void Dispatch_Joystick();
// Button held, press and release, enter, leave and wheel events; only while the window is visible.
void Dispatch_Mouse();
// Outside-room, intersect-boundary and, with views enabled, outside-view and view-boundary events.
void Dispatch_OutsideBoundary();
// Collision events for every overlapping pair of the pair list; skipped when the room has a physics world.
void Dispatch_Collisions();
// An asynchronous other-event (60..64, 67 and 69..72; any other number does nothing) for the listed
// instances; called by the request pump.
void Dispatch_AsyncEvent(int32_t number);

// The window-visible flag the mouse dispatcher obeys (initially set).
void Events_SetWindowVisible(bool visible);
// Forgets the mouse positions and the joystick detection (a new game cycle).
void Events_ResetInputState();

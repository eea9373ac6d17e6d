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

class CEvent;
class CInstance;

// The event types of an object (their numbers are also script constants). Type 11 is a twelfth event
// list of the object record that no dispatcher performs.
enum EventType : int32_t {
  ev_create = 0,
  ev_destroy = 1,
  ev_alarm = 2,
  ev_step = 3,
  ev_collision = 4,
  ev_keyboard = 5,
  ev_mouse = 6,
  ev_other = 7,
  ev_draw = 8,
  ev_keypress = 9,
  ev_keyrelease = 10,
};
inline constexpr int32_t EVENT_TYPE_LIST_COUNT = 12;
// Event numbers 0..255 have object lists; only those below the built ranges ever hold objects.
inline constexpr int32_t EVENT_NUMBER_COUNT = 256;
// Events performed inside each other beyond this depth end the game.
inline constexpr int32_t EVENT_NESTING_LIMIT = 32;
inline constexpr const char* EVENT_RECURSION_MESSAGE =
    "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting";

// Step kinds (numbers of ev_step).
inline constexpr int32_t ev_step_normal = 0;
inline constexpr int32_t ev_step_begin = 1;
inline constexpr int32_t ev_step_end = 2;
// Draw numbers.
inline constexpr int32_t ev_draw_normal = 0;
inline constexpr int32_t ev_gui = 64;
// Mouse numbers the dispatcher derives others from.
inline constexpr int32_t ev_left_button = 0;
inline constexpr int32_t ev_no_button = 3;
inline constexpr int32_t ev_left_press = 4;
inline constexpr int32_t ev_left_release = 7;
inline constexpr int32_t ev_mouse_enter = 10;
inline constexpr int32_t ev_mouse_leave = 11;
inline constexpr int32_t ev_global_press = 12;
inline constexpr int32_t ev_global_release = 13;
inline constexpr int32_t ev_joystick1_left = 16;
inline constexpr int32_t ev_joystick2_left = 31;
inline constexpr int32_t ev_global_left_button = 50;
inline constexpr int32_t ev_global_left_press = 53;
inline constexpr int32_t ev_global_left_release = 56;
inline constexpr int32_t ev_mouse_wheel_up = 60;
inline constexpr int32_t ev_mouse_wheel_down = 61;
// Other numbers.
inline constexpr int32_t ev_outside = 0;
inline constexpr int32_t ev_boundary = 1;
inline constexpr int32_t ev_game_start = 2;
inline constexpr int32_t ev_game_end = 3;
inline constexpr int32_t ev_room_start = 4;
inline constexpr int32_t ev_room_end = 5;
inline constexpr int32_t ev_no_more_lives = 6;
inline constexpr int32_t ev_animation_end = 7;
inline constexpr int32_t ev_end_of_path = 8;
inline constexpr int32_t ev_no_more_health = 9;
inline constexpr int32_t ev_user0 = 10;  // user events 0..15 are 10..25
inline constexpr int32_t ev_close_button = 30;
inline constexpr int32_t ev_outside_view0 = 40;   // views 0..7 are 40..47
inline constexpr int32_t ev_boundary_view0 = 50;  // views 0..7 are 50..57

// Performing events.

// The handler that instances of object o run for (type, number), found through o's parent chain and,
// for a collision with an existing object, the chain again for each ancestor of that object. owner (may
// be null) receives the index of the object where it was found. Null when none. Every walk is bounded
// by the object count, so a parent cycle cannot hang it.
CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t number, int32_t* owner);
// Performs (type, number) of object o's chain for self and other; 1 when a handler ran without error, 0
// when nothing ran or it failed. Nested deeper than EVENT_NESTING_LIMIT: the fatal recursion error
// (room change -400) and nothing runs.
int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// PerformEvent with self's own object; 0 for a null self.
int32_t PerformEventInstance(CInstance* self, CInstance* other, int32_t type, int32_t number);
// The event for every live, active instance of the current room in active-list order (ascending depth),
// each as self and other. Nothing while a room change is pending.
void PerformEventAll(int32_t type, int32_t number);
// The count of events being performed right now.
int32_t Event_NestingDepth();

// The per-event object lists and the collision pair list.

// A pair of objects whose instances are tested against each other; each unordered pair appears once.
struct SCollisionPair {
  int32_t indexA;
  int32_t indexB;
};

// Builds every object list and the collision pair list from the current object table (at game start).
void ObjectLists_Build();
// Frees every list (shut-down); safe to call when nothing was built.
void ObjectLists_Free();
// The objects listed for (type, number) in ascending index; null with count 0 outside the built ranges.
const int32_t* ObjectLists_Get(int32_t type, int32_t number, int32_t* count);
// The collision pair list in the order it was built.
const SCollisionPair* ObjectLists_Pairs(int32_t* count);
// Counts the rebuilds of the lists; a walk that sees it change fetches its list again (an event may
// change a parent or clear an event, which rebuilds the lists under the walk).
uint32_t ObjectLists_Generation();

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
// The asynchronous networking event (other event 68) for the listed instances; called by the socket layer.
void Dispatch_NetworkEvent();
// The asynchronous in-app purchase event (other event 66) for the listed instances that exist now;
// called by the purchase event pump.
void Dispatch_IAPEvent();

// The window-visible flag the mouse dispatcher obeys (initially set).
void Events_SetWindowVisible(bool visible);
bool Events_GetWindowVisible();
// Forgets the mouse positions and the joystick detection (a new game cycle).
void Events_ResetInputState();

// The event types and numbers of objects.
#pragma once
#include <cstdint>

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

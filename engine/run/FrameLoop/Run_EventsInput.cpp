// The keyboard, mouse and joystick dispatchers.
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/input/IO_State.h"
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Events_Internal.h"
#include "engine/core/Profiler/Profiler_Section.h"

#include <initializer_list>

namespace {

// Codes below 8 stay out of the per-key loop. Dispatch_Keyboard performs numbers 0 and 1 of the
// same event types itself, for no key and some key.
constexpr int32_t kFirstKey = 8;
// Joystick axes: below the low mark is left or up, above the high mark right or down.
constexpr uint32_t kAxisLow = 20000;
// Both marks are compared strictly, so a position from 20000 to 44000 inclusive performs no
// direction event.
constexpr uint32_t kAxisHigh = 44000;
constexpr int32_t kJoystickButtons = 8;

// The mouse point of the latest dispatch and of the one before it. enterLeaveEvent compares the
// two, so they must move on together.
struct MouseState {
  bool windowVisible = true;
  int32_t x = 0, y = 0;
  int32_t previousX = 0, previousY = 0;
};

// Once detected is set, the present flags stand until Events_ResetInputState clears them, so a
// later dispatch does not look again.
struct JoystickState {
  bool detected = false;
  bool present[2] = {false, false};
};

MouseState gMouse;
JoystickState gJoystick;

// The mouse event for the listed instances whose mask contains the current mouse point.
void instanceMouseEvent(int32_t number) {
  // The last argument takes a new creation serial for each listed object, so an instance made by
  // one object's event can be visited under an object listed later.
  Events_ForEachListed(
      ev_mouse, number,
      [](CInstance* instance, int32_t objectIndex, void* context) {
        int32_t n = *static_cast<const int32_t*>(context);
        // The hit test runs at the visit itself, so an instance moved by an earlier event of this
        // pass is tested where it stands now.
        if (instance->CollisionPoint(static_cast<float>(gMouse.x), static_cast<float>(gMouse.y), true))
          PerformEvent(instance, instance, objectIndex, ev_mouse, n);
      },
      &number, true);
}

// The mouse event for every listed instance.
void globalMouseEvent(int32_t number) {
  Events_ForEachListed(
      ev_mouse, number,
      [](CInstance* instance, int32_t objectIndex, void* context) {
        PerformEvent(instance, instance, objectIndex, ev_mouse, *static_cast<const int32_t*>(context));
      },
      &number, true);
}

// Enter (the current point inside, the previous one not) or leave (the reverse).
void enterLeaveEvent(int32_t number) {
  Events_ForEachListed(
      ev_mouse, number,
      [](CInstance* instance, int32_t objectIndex, void* context) {
        int32_t n = *static_cast<const int32_t*>(context);
        bool now = instance->CollisionPoint(static_cast<float>(gMouse.x), static_cast<float>(gMouse.y), true);
        // Both points are tested against the instance's present place and shape. An instance that
        // slides under a resting mouse gets neither event, since the two points are equal and so
        // are the two answers.
        bool before = instance->CollisionPoint(static_cast<float>(gMouse.previousX),
                                               static_cast<float>(gMouse.previousY), true);
        if (n == ev_mouse_enter ? (now && !before) : (before && !now))
          PerformEvent(instance, instance, objectIndex, ev_mouse, n);
      },
      &number, true);
}

// Direction and button events of joystick j (0 or 1).
void joystickEvents(int32_t j) {
  SJoystickPosition position{};
  if (!Joystick_Read(j + 1, &position)) return;
  // Event numbers run from base: four directions at base to base + 3, buttons from base + 5.
  // Button 1 is bit 0 and base + 5, button 8 is bit 7 and base + 12.
  int32_t base = j == 0 ? ev_joystick1_left : ev_joystick2_left;
  if (position.x < kAxisLow) globalMouseEvent(base);
  if (position.x > kAxisHigh) globalMouseEvent(base + 1);
  if (position.y < kAxisLow) globalMouseEvent(base + 2);
  if (position.y > kAxisHigh) globalMouseEvent(base + 3);
  for (int32_t k = 1; k <= kJoystickButtons; ++k) {
    if (position.buttons & (1u << (k - 1))) globalMouseEvent(base + 4 + k);
  }
}

// Whether any object is listed for a direction or button event of either joystick. Without one the
// joysticks are neither detected nor read: nothing could see them, and the controller subsystem is not
// started for a game that has no use for it.
bool joystickListened() {
  for (int32_t base : {ev_joystick1_left, ev_joystick2_left}) {
    for (int32_t number = base; number <= base + 4 + kJoystickButtons; ++number) {
      int32_t count = 0;
      ObjectLists_Get(ev_mouse, number, &count);
      if (count > 0) return true;
    }
  }
  return false;
}

}  // namespace

void Dispatch_Keyboard() {
  const SInputState& input = IO_InputState();
  bool anyHeld = false, anyPressed = false, anyReleased = false;
  // Keys go in ascending order, and one key gets its held, press and release events before the
  // next key is looked at.
  for (int32_t key = kFirstKey; key < IO_KEY_COUNT; ++key) {
    bool held = input.keysHeld[key] != 0;
    bool pressed = input.keysPressed[key] != 0;
    bool released = input.keysReleased[key] != 0;
    // A press counts as held, so a key that went down and up again between two frames still gets
    // its keyboard event.
    if (held || pressed) {
      anyHeld = true;
      Events_PerformListed(ev_keyboard, key);
    }
    if (pressed) {
      anyPressed = true;
      Events_PerformListed(ev_keypress, key);
    }
    if (released) {
      anyReleased = true;
      Events_PerformListed(ev_keyrelease, key);
    }
  }
  // The summary events follow the single keys. With key 65 pressed, ev_keypress is performed for
  // 65 in the loop and for 1 here; with no press it is performed for 0.
  Events_PerformListed(ev_keyboard, anyHeld ? 1 : 0);
  Events_PerformListed(ev_keypress, anyPressed ? 1 : 0);
  Events_PerformListed(ev_keyrelease, anyReleased ? 1 : 0);
}

void Dispatch_Mouse() {
  ProfilerSection section(kSectionMouse);
  if (!gMouse.windowVisible) return;
  // The old point must be saved before the new one is read; otherwise both would be equal and no
  // enter or leave event could occur.
  gMouse.previousX = gMouse.x;
  gMouse.previousY = gMouse.y;
  gMouse.x = GR_View_DeviceMouseX(0);
  gMouse.y = GR_View_DeviceMouseY(0);
  bool anyHeld = false;
  for (int32_t button = 1; button <= IO_MOUSE_BUTTONS; ++button) {
    if (IO_MouseDown(button) || IO_MousePressed(button)) {
      anyHeld = true;
      instanceMouseEvent(ev_left_button + button - 1);
      globalMouseEvent(ev_global_left_button + button - 1);
    }
  }
  // Performed only when no button was down or pressed in this frame, and only for instances under
  // the mouse.
  if (!anyHeld) instanceMouseEvent(ev_no_button);
  for (int32_t button = 1; button <= IO_MOUSE_BUTTONS; ++button) {
    if (!IO_MousePressed(button)) continue;
    instanceMouseEvent(ev_left_press + button - 1);
    // Performed once per pressed button, so two buttons pressed in one frame perform it twice.
    globalMouseEvent(ev_global_press);
    globalMouseEvent(ev_global_left_press + button - 1);
  }
  for (int32_t button = 1; button <= IO_MOUSE_BUTTONS; ++button) {
    if (!IO_MouseReleased(button)) continue;
    instanceMouseEvent(ev_left_release + button - 1);
    globalMouseEvent(ev_global_release);
    globalMouseEvent(ev_global_left_release + button - 1);
  }
  enterLeaveEvent(ev_mouse_enter);
  enterLeaveEvent(ev_mouse_leave);
  if (IO_MouseWheelUp()) globalMouseEvent(ev_mouse_wheel_up);
  if (IO_MouseWheelDown()) globalMouseEvent(ev_mouse_wheel_down);
}

void Dispatch_Joystick() {
  // Asked again at each dispatch, so detection waits for the first frame in which some object
  // listens.
  if (!joystickListened()) return;
  if (!gJoystick.detected) {
    Joystick_Detect(&gJoystick.present[0], &gJoystick.present[1]);
    gJoystick.detected = true;
  }
  for (int32_t j = 0; j < 2; ++j) {
    if (gJoystick.present[j]) joystickEvents(j);
  }
}

void Events_SetWindowVisible(bool visible) { gMouse.windowVisible = visible; }

// Back to a visible window, both mouse points at 0, 0 and joysticks not yet detected.
void Events_ResetInputState() {
  gMouse = MouseState{};
  gJoystick = JoystickState{};
}

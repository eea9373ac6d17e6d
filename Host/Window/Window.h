// The main window, its events, the cursor and the desktop's display modes, over SDL2. Plain facts only:
// keys as Windows virtual-key codes, mouse positions in client pixels, sizes; the engine gives them
// meaning. Headless (SDL's offscreen driver) everything works the same with a desktop of SDL's making.
#pragma once
#include <cstdint>

enum class HostEventKind {
  None, Quit, Close, FocusGained, FocusLost, Resized, Moved, Minimized, Maximized, Restored,
  KeyDown, KeyUp, Char, MouseMove, MouseDown, MouseUp, Wheel, DeviceAdded, DeviceRemoved
};

// Modifier and button flags held while an event happened.
namespace HostMod {
constexpr uint32_t Shift = 1, Alt = 2, Control = 4, LeftButton = 8, RightButton = 16, MiddleButton = 32;
}

struct HostEvent {
  HostEventKind kind = HostEventKind::None;
  int32_t a = 0;           // Resized: client width; Moved: x
  int32_t b = 0;           // Resized: client height; Moved: y
  int32_t x = 0, y = 0;    // mouse, button and wheel events: client pixels; outside the client area they are
                           // negative or past its size (never wrapped)
  int32_t key = 0;         // KeyDown, KeyUp: the virtual-key code; modifiers give the generic code
                           // (16 Shift, 17 Control, 18 Alt) for either side
  int32_t scanCode = 0;    // KeyDown, KeyUp: the set-1 scan code (0x2A left Shift, 0x36 right Shift,
                           // 0x1D Control, 0x38 Alt; 0 for keys without one here)
  bool extended = false;   // KeyDown, KeyUp: the extended-key bit (right Control, right Alt, arrows, ...)
  bool repeat = false;     // KeyDown: the key was already down (auto-repeat)
  uint32_t character = 0;  // Char: a Unicode code point
  int32_t button = 0;      // MouseDown, MouseUp: 1 left, 2 right, 3 middle (other buttons are not reported)
  int32_t wheel = 0;       // Wheel: 120 per notch, positive away from the user
  uint32_t modifiers = 0;  // key, mouse and wheel events: HostMod flags held
};

enum class HostCursor {
  Arrow, None, Cross, IBeam, SizeNESW, SizeNS, SizeNWSE, SizeWE, UpArrow, Wait, Hand, No, AppStarting, Help,
  SizeAll
};

struct HostDisplayMode {
  int32_t width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
};

// Creates the main window centred on the desktop with the given client size; false when no window can
// be made. A hidden window stays hidden until Window_Show.
bool Window_Create(int width, int height, const char* title, bool resizable, bool fullScreen = false,
                   bool hidden = false);
void Window_Destroy();
bool Window_Exists();
void Window_SetTitle(const char* title);
const char* Window_GetTitle();
// Takes the next waiting event; false when none waits.
bool Window_PollEvent(HostEvent* event);
// Queues a quit event for the pump (the program's own quit message).
void Window_PostQuit();
// Queues an event as if the system had sent it (tests and record playback).
void Window_PushEvent(const HostEvent& event);

void Window_Show();
void Window_Raise();
bool Window_IsShown();
bool Window_IsMinimized();
bool Window_IsMaximized();
bool Window_HasFocus();
// Outer rectangle's top-left on the desktop; client size.
void Window_GetPosition(int* x, int* y);
void Window_SetPosition(int x, int y);
void Window_GetClientSize(int* width, int* height);
void Window_SetClientSize(int width, int height);
// The frame around the client area: left, top, right, bottom thickness (0 without decorations).
void Window_GetBorders(int* left, int* top, int* right, int* bottom);
void Window_SetResizable(bool resizable);
void Window_SetBordered(bool bordered);
// Full screen at the desktop's size, or back to a window.
void Window_SetFullScreen(bool fullScreen);

void Window_SetCursor(HostCursor cursor);
HostCursor Window_GetCursor();
// The mouse on the desktop, and in client pixels.
void Window_GetGlobalMouse(int* x, int* y);
void Window_GetMouse(int* x, int* y);
void Window_WarpMouse(int clientX, int clientY);
void Window_WarpMouseGlobal(int x, int y);

// The primary display's current mode; false when it cannot be read.
bool Window_GetDesktopMode(HostDisplayMode* mode);
int Window_DisplayModeCount();
bool Window_GetDisplayMode(int index, HostDisplayMode* mode);
// Whether the display offers a mode matching every field above 0 of wanted; with apply, that mode
// becomes the one used in full screen.
bool Window_ChangeDisplayMode(const HostDisplayMode& wanted, bool apply);

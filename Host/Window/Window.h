// The main window and the message pump, over SDL2. Plain facts only: the engine gives them meaning.
#pragma once
#include <cstdint>

enum class HostEventKind { None, Quit, Close, FocusGained, FocusLost, Resized };

struct HostEvent {
  HostEventKind kind = HostEventKind::None;
  int32_t a = 0;  // Resized: new width
  int32_t b = 0;  // Resized: new height
};

// Creates the main window centred on the desktop; false when no window can be made.
bool Window_Create(int width, int height, const char* title, bool resizable);
void Window_Destroy();
bool Window_Exists();
void Window_SetTitle(const char* title);
const char* Window_GetTitle();
// Takes the next waiting event; false when none waits.
bool Window_PollEvent(HostEvent* event);
// Queues a quit event for the pump (the program's own quit message).
void Window_PostQuit();

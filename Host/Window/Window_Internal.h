// What the other host layers share of the main window: the SDL window under it.
#pragma once

struct SDL_Window;
union SDL_Event;

// The SDL window of the main window; null before Window_Create.
SDL_Window* Window_SdlWindow();
// Makes sure SDL's video is running; false when it cannot start.
bool Window_StartVideo();
// Filters for the process's other windows (the debugger's, the dialogs'): each sees an SDL event before
// the main window translates it, in the order they were added, and keeps it by returning true.
using WindowEventSink = bool (*)(const SDL_Event& event);
void Window_AddEventSink(WindowEventSink sink);
void Window_RemoveEventSink(WindowEventSink sink);

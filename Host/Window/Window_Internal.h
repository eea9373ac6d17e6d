// What the other host layers share of the main window: the SDL window under it.
#pragma once

struct SDL_Window;
union SDL_Event;

// The SDL window of the main window; null before Window_Create.
SDL_Window* Window_SdlWindow();
// Makes sure SDL's video is running; false when it cannot start.
bool Window_StartVideo();
// A filter for the process's other windows: it sees each SDL event before the main window translates it
// and keeps it by returning true. Null removes it.
using WindowEventSink = bool (*)(const SDL_Event& event);
void Window_SetEventSink(WindowEventSink sink);

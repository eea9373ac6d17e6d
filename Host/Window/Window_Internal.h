// What the other host layers share of the main window: the SDL window under it.
#pragma once

struct SDL_Window;

// The SDL window of the main window; null before Window_Create.
SDL_Window* Window_SdlWindow();
// Makes sure SDL's video is running; false when it cannot start.
bool Window_StartVideo();

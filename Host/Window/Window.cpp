#include "Host/Window/Window.h"

#include <SDL2/SDL.h>

#include <string>

namespace {

struct WindowState {
  SDL_Window* window = nullptr;
  bool videoUp = false;
  bool quitPending = false;
  std::string title;
};

WindowState& state() {
  static WindowState s;
  return s;
}

}  // namespace

bool Window_Create(int width, int height, const char* title, bool resizable) {
  WindowState& s = state();
  if (s.window) return true;
  if (!s.videoUp) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    s.videoUp = true;
  }
  s.title = title ? title : "";
  Uint32 flags = SDL_WINDOW_OPENGL | (resizable ? SDL_WINDOW_RESIZABLE : 0);
  s.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              width > 0 ? width : 1, height > 0 ? height : 1, flags);
  return s.window != nullptr;
}

void Window_Destroy() {
  WindowState& s = state();
  if (s.window) SDL_DestroyWindow(s.window);
  s.window = nullptr;
  // The video subsystem stays up for a restart cycle; unloading its drivers would hide what they keep.

}

bool Window_Exists() { return state().window != nullptr; }

void Window_SetTitle(const char* title) {
  WindowState& s = state();
  s.title = title ? title : "";
  if (s.window) SDL_SetWindowTitle(s.window, s.title.c_str());
}

const char* Window_GetTitle() { return state().title.c_str(); }

bool Window_PollEvent(HostEvent* event) {
  WindowState& s = state();
  *event = HostEvent{};
  if (s.quitPending) {
    s.quitPending = false;
    event->kind = HostEventKind::Quit;
    return true;
  }
  if (!s.videoUp) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        event->kind = HostEventKind::Quit;
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) event->kind = HostEventKind::Close;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) event->kind = HostEventKind::FocusGained;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) event->kind = HostEventKind::FocusLost;
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          event->kind = HostEventKind::Resized;
          event->a = e.window.data1;
          event->b = e.window.data2;
        } else {
          continue;
        }
        return true;
      default:
        continue;
    }
  }
  return false;
}

void Window_PostQuit() { state().quitPending = true; }

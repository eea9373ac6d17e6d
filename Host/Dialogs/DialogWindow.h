// A dialog in a desktop window of its own: an SDL window with its own GL and Dear ImGui contexts that
// draws a DialogForm, sized to what the form needs and centred over the game's window. It is fed the SDL events
// of its window (Take) and draws a frame when asked (Frame); nothing outside the program is needed.
#pragma once
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "Host/Dialogs/DialogForm.h"

struct SDL_Window;
struct ImGuiContext;

// A rectangle of the desktop in screen pixels.
struct DialogScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The top-left corner of a dialog of a size: centred over its owner (the game's window; none when its
// size is 0) or else over the display, and moved inside the display's usable area where it would
// cross an edge (a dialog larger than the display keeps its top-left corner on it).
void DialogWindow_Place(const DialogScreenRect& owner, const DialogScreenRect& display, int width, int height,
                        int* x, int* y);

class DialogWindow {
 public:
  explicit DialogWindow(DialogRequest request);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Makes the window, lays the form out and shows it; false when no window can be made.
  bool Open();
  uint32_t WindowId() const { return windowId_; }
  // Keeps an event of this window for the next frames; false for another window's event.
  bool Take(const SDL_Event& event);
  // Acts on the kept input (a key or button that changes twice waits for the next frame) and draws.
  void Frame();
  bool Answered() const { return form_.Answered(); }
  DialogAnswer Answer() const { return form_.Answer(); }
  const DialogForm& Form() const { return form_; }
  // The last frame drawn, RGBA top row first.
  bool Picture(std::vector<uint8_t>* rgba, int* width, int* height) const;

 private:
  void drawFrame(bool present);
  void feed();
  void fitToForm();
  void placeOverOwner();

  DialogForm form_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  void* fontTexture_ = nullptr;
  uint32_t windowId_ = 0;
  uint64_t lastTicks_ = 0;
  std::deque<SDL_Event> events_;
  std::vector<uint8_t> picture_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
};

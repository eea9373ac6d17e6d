#include "Host/Window/Clipboard.h"

#include <SDL2/SDL.h>

namespace {

struct ClipboardState {
  std::string privateText;  // the clipboard of a process without SDL video
  bool privateHasText = false;
  // SDL reports an empty clipboard text as no text: this remembers that the program itself set one.
  bool ownEmptyText = false;
};

ClipboardState& state() {
  static ClipboardState s;
  return s;
}

bool videoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

bool Clipboard_HasText() {
  ClipboardState& s = state();
  if (!videoRunning()) return s.privateHasText;
  if (SDL_HasClipboardText()) return true;
  return s.ownEmptyText;
}

ClipboardRead Clipboard_GetText(std::string* out) {
  out->clear();
  ClipboardState& s = state();
  if (!videoRunning()) {
    if (!s.privateHasText) return ClipboardRead::None;
    *out = s.privateText;
    return ClipboardRead::Text;
  }
  if (!SDL_HasClipboardText()) return s.ownEmptyText ? ClipboardRead::Text : ClipboardRead::None;
  char* text = SDL_GetClipboardText();
  if (!text) return ClipboardRead::Unreadable;
  *out = text;
  SDL_free(text);
  return ClipboardRead::Text;
}

bool Clipboard_SetText(const char* text) {
  ClipboardState& s = state();
  if (!text) text = "";
  if (!videoRunning()) {
    s.privateText = text;
    s.privateHasText = true;
    return true;
  }
  if (SDL_SetClipboardText(text) != 0) return false;
  s.ownEmptyText = *text == '\0';
  return true;
}

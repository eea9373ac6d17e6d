// The GUI layer's size and maximise mode: what display_set_gui_size and display_set_gui_maximise set,
// read by the room drawer's GUI projection and by the virtual keys. Main thread only.
#pragma once

struct SGuiSettings {
  int width = -1, height = -1;  // -1: the window's client size
  float xOffset = 2147483648.0f, yOffset = 2147483648.0f;  // this value: no offset given
  float xScale = 1.0f, yScale = 1.0f;
  bool maximised = false;
};

const SGuiSettings& GR_Gui_Get();
// display_set_gui_size: the size (each truncated), no offsets, scale 1, not maximised.
void GR_Gui_SetSize(int width, int height);
// display_set_gui_maximise: size unset, then the given scales and offsets (argc of them, up to 4).
void GR_Gui_SetMaximise(int argc, const float* values);
// The GUI width and height, the window's client size for an unset side.
int GR_Gui_GetWidth();
int GR_Gui_GetHeight();
void GR_Gui_Reset();

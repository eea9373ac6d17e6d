// The debugger's own desktop window, beside the game's: it draws the panels it is given (a title, menus,
// tool buttons, labels, a check box and a list of rows in columns) with Dear ImGui over SDL2 and
// OpenGL, and reports what the user did in them as plain facts (a command id, a row clicked, a key, a
// wheel turn). The engine gives them meaning. Headless (SDL's offscreen driver) it works the same.
//
// Its events are taken from the main window's event pump: call DebugUi_Frame once per pump pass.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DebugUiMenuItem {
  std::string text;  // '&' marks the access key and is not shown
  int32_t command = 0;
  bool separatorBefore = false;
};

struct DebugUiMenu {
  std::string title;
  std::vector<DebugUiMenuItem> items;
};

// A tool button: a short face drawn on it and its text shown as the tip.
struct DebugUiButton {
  std::string face;
  std::string tip;
  int32_t command = 0;
};

// Rows in columns side by side; every column holds the same number of rows. The columns are the
// caller's, borrowed for the frame.
struct DebugUiList {
  std::vector<std::string> headers;  // none: no header row
  std::vector<const std::vector<std::string>*> columns;
  std::vector<int32_t> selected;  // rows shown selected
  int32_t scrollTo = -1;          // a row brought into view this frame
};

// Panel rectangles are in pixels of the debugger window's client area.
struct DebugUiRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DebugUiPanel {
  int32_t id = 0;
  std::string title;
  bool placeNow = false;  // move to place's top-left this frame
  bool resize = false;    // with placeNow: take place's size too
  DebugUiRect place;
  std::vector<DebugUiMenu> menus;
  std::vector<DebugUiButton> buttons;
  std::vector<std::string> labels;
  bool hasCheck = false;
  bool checked = false;
  std::string checkText;
  DebugUiList list;
};

enum class DebugUiActionKind {
  Command,   // value: the command id of a menu item or tool button
  Check,     // value: 1 checked, 0 cleared
  Select,    // value: the row clicked; extend: Control was held
  Activate,  // value: the row double-clicked
  Close,     // the panel's close button (the form's panel also for the desktop window's close)
  Copy,      // Control+C while the panel has the focus
  Delete,    // the Delete key (not a repeat) while the panel has the focus
  Wheel,     // value: 120 per notch, positive away from the user, over the panel's list
};

struct DebugUiAction {
  DebugUiActionKind kind = DebugUiActionKind::Command;
  int32_t panel = 0;
  int32_t value = 0;
  bool extend = false;
};

// Opens the window hidden, with its own GL context; false when no window can be made. The panel of
// closeId receives the Close action of the desktop window's close button.
bool DebugUi_Open(const char* title, int32_t width, int32_t height, int32_t closeId);
void DebugUi_Close();
bool DebugUi_IsOpen();
void DebugUi_Show(bool shown);
bool DebugUi_IsShown();
// Draws the panels in order and appends the actions since the last frame; rects receives each panel's
// rectangle as drawn (in the panels' order). The GL context current before the call is current after it.
void DebugUi_Frame(const std::vector<DebugUiPanel>& panels, std::vector<DebugUiAction>* actions,
                   std::vector<DebugUiRect>* rects);
// Queues an action as if the user had done it (tests, playback).
void DebugUi_PushAction(const DebugUiAction& action);

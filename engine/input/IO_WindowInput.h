// The window's input events as the message pump hands them to the input module: keys with their sides,
// characters, the mouse, the wheel and device changes, written into the pending input state.
#pragma once
#include <cstdint>

struct HostEvent;

// Takes one event of the window: true when it is input (key, character, mouse, wheel or device change)
// and went into the pending copy; false for any other event, which changes nothing here.
bool IO_OnWindowEvent(const HostEvent& event);
// The virtual keys a key event stands for, in the order they arrive: its own code, then for Shift, Control
// and Alt the code of the side (160..165). Right Shift is told by its scan code when it goes down and known
// by that code when it comes up. Returns how many codes were written (1 or 2).
int32_t IO_WindowKeyCodes(const HostEvent& event, bool down, int32_t codes[2]);

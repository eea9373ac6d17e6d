// The input module as the main window's receiver of keys, characters, mouse, wheel and device changes.
#pragma once

struct SWindowInput;

const SWindowInput* IO_WindowInput();

// The system clipboard's text, over SDL. Where SDL's video is not running (headless programs and
// tests) the clipboard is one private to the process, so text set is read back the same way.
#pragma once
#include <string>

enum class ClipboardRead {
  None,        // no text is offered
  Text,        // the text was read
  Unreadable,  // text is offered but could not be read
};

// Whether the clipboard offers text; an empty text that this program set counts as offered.
bool Clipboard_HasText();
// Reads the offered text into out (emptied first).
ClipboardRead Clipboard_GetText(std::string* out);
// Empties the clipboard and puts a copy of the text on it (null counts as empty); false when the
// clipboard could not be set.
bool Clipboard_SetText(const char* text);

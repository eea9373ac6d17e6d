// The error dialog of run-time errors, titled "Code Error...": the error text with the buttons Abort, Ignore
// (only for errors that can be ignored), Copy (the text onto the clipboard) and Clear (drops the text). Copy
// and Clear leave the dialog open; Escape does not close it.
#pragma once

// Made at start-up ("Create Error Form"); nothing to prepare.
void ErrorForm_Init();
// Shows the text (UTF-8) and waits for Abort (1) or Ignore (0). Before it the window gets two chances to
// repaint. Without a display the answers come from the dialog queue.
int ErrorForm_Show(const char* text, bool canIgnore);

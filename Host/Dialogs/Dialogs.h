// Modal dialogs: message boxes, questions and the open-file dialog.
// With a display, SDL2 shows message boxes. Headless (no display, or an offscreen/dummy video driver), a
// dialog takes the next answer that a test queued, or its default answer at once; it never blocks.
#pragma once
#include <string>

enum class DialogKind { Message, Question, OpenFile, SaveFile, Input };

struct DialogAnswer {
  bool accepted = true;   // OK / Yes / a file picked; false for Cancel / No
  int button = 1;         // the button id for multi-button dialogs
  std::string text;       // picked file name or typed text
};

// True when no window can be shown: dialogs answer from the queue or by default.
bool Dialogs_IsHeadless();
// Forces headless answering on or off (tests).
void Dialogs_SetHeadless(bool headless);
// Queues the answer for the next dialog shown while headless.
void Dialogs_QueueAnswer(const DialogAnswer& answer);
void Dialogs_ClearQueue();

// A top-most message box with an OK button; returns 1 (OK). Headless: the text goes to stderr.
int Dialogs_MessageBox(const char* text, const char* caption);
// The error dialog: returns true for Abort, false for Ignore (offered only when canIgnore). Headless: a
// queued answer's button (1 Abort, 0 Ignore), else Abort when the error cannot be ignored, Ignore when it can.
bool Dialogs_ErrorChoice(const char* text, bool canIgnore);
// The open-file dialog; returns false when cancelled (headless default: cancelled).
bool Dialogs_OpenFile(const char* filter, std::string* picked);

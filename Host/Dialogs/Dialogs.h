// Dialogs: message boxes, questions, text input, the login form and the open-file dialog, modal or
// (message, question, input, login) modeless.
// With a display, every message, question, input, login and error dialog is drawn by the program itself
// (Dear ImGui over SDL2 and OpenGL, in a window of its own; see DialogWindow), so no other program is
// needed; the file dialogs run as a zenity process where one is installed. Texts break their lines at
// '\n', '\r' and "\r\n" alike; a text of any length shows, wrapped at the dialog's width and scrolled
// where it is taller than the dialog (a run of characters too narrow to wrap breaks every 1,024 bytes; a
// text of more than 200,000 lines shows its first 199,999 and a last line "…"). Characters that the
// dialogs' font lacks (emoji; CJK where no CJK font is installed) draw as a box, and every character
// typed, pasted or given as a default comes back byte for byte. A dialog opens centred over the game's
// window and gives it the keyboard back when it closes. Headless (no display, or an offscreen/dummy video
// driver), a dialog takes the next answer that a test queued, or its default answer at once; it never
// blocks.
// Default answers: OK for messages, Abort or Ignore for errors (see below), Cancel/No for the rest.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class DialogKind { Message, Question, OpenFile, SaveFile, Input, Login, Error };

struct DialogAnswer {
  bool accepted = true;   // OK / Yes / a file picked; false for Cancel / No
  int button = 1;         // the button id for multi-button dialogs
  std::string text;       // picked file name, typed text, or the login's user name
  std::string password;   // the login's password
};

// What the last dialog showed (tests read it): its kind, title, text (its line breaks as '\n') and the
// default answer offered.
struct DialogShown {
  DialogKind kind = DialogKind::Message;
  std::string caption;
  std::string text;
  std::string defaultText;      // input: the default answer; login: the default user name
  std::string defaultPassword;  // login: the default password
  std::vector<std::string> buttons;  // a button dialog: the labels of its buttons, in order
};
DialogShown Dialogs_LastShown();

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
// One button of a button dialog: the id it answers with and its label.
struct DialogButton {
  int id;
  const char* label;
};
// A modal dialog of a kind with a caption, a text and a row of buttons; gives the id of the button pressed.
// Escape and closing the window press nothing: the dialog is shown again. Headless: the first queued answer
// whose button is one of the buttons (answers naming other buttons are dropped), else defaultId.
int Dialogs_ChooseButton(DialogKind kind, const char* caption, const char* text, const DialogButton* buttons,
                         int count, int defaultId);
// A file dialog: filters are pairs of a description and patterns separated by ';' ("Text" and "*.txt;*.log");
// folder, name and title may be null. The save form asks before overwriting. False when cancelled (headless:
// a queued accepted answer's text, else cancelled).
bool Dialogs_PickFile(bool save, const std::vector<std::pair<std::string, std::string>>& filters, const char* folder,
                      const char* defaultName, const char* title, std::string* picked);
// The open-file dialog; returns false when cancelled (headless default: cancelled).
bool Dialogs_OpenFile(const char* filter, std::string* picked);

// A modal Yes/No question; true for Yes.
bool Dialogs_Question(const char* caption, const char* text);
// A modal text input with a prompt and a default answer; true for OK with the typed text in *answer.
bool Dialogs_Input(const char* caption, const char* prompt, const char* defaultText, std::string* answer);

// Opens a modeless dialog of kind Message, Question, Input or Login and gives its handle (above 0), or 0
// when none could be opened. text is the message, question or prompt; defaultText the input's default or
// the login's user name; defaultPassword the login's password.
int Dialogs_OpenModeless(DialogKind kind, const char* caption, const char* text, const char* defaultText,
                         const char* defaultPassword);
// True once the user answered the dialog (its answer in *answer; the handle is then free).
bool Dialogs_PollModeless(int handle, DialogAnswer* answer);
// Closes an open modeless dialog without an answer.
void Dialogs_CloseModeless(int handle);
// A dialog opens centred over the game's window; when its window closes, the keyboard goes back to the
// innermost modal dialog still open, else to the game's window. This gives the SDL window id it went to
// last (0 before any), for tests: SDL's offscreen driver keeps no focus to ask.
uint32_t Dialogs_FocusReturnedTo();

// The SDL window id of an open modeless dialog's window, 0 when it has none (headless); and the picture
// of its last frame, RGBA top row first (false without a window). For driving a dialog in tests.
uint32_t Dialogs_ModelessWindowId(int handle);
bool Dialogs_ModelessPicture(int handle, std::vector<uint8_t>* rgba, int* width, int* height);

// The message, question, input and login dialogs of the script library. Modal dialogs block until the
// user answers and give the answer at once. Asynchronous dialogs are requests of the request list
// (Async.h): they are shown one at a time, oldest first, and each answer reaches the game as the
// "Dialog" event (63) with an async_load map. Texts are UTF-8; default and answer texts are cut at
// kInputQueryTextSize bytes.
//
// A shown asynchronous dialog is polled from the frame after it opened, so the next dialog opens in the
// frame that delivers the previous answer and its own answer arrives in a later frame.
#pragma once
#include <cstdint>

#include "engine/core/Async/Async.h"

inline constexpr int32_t kInputQueryTextSize = 8194;

// The dialog types of a request.
enum DialogType : uint32_t { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

// One asynchronous dialog: a request of the request list (which owns and deletes it) and, while its
// dialog waits or is open, an entry of the dialog queue.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  DIALOG_REQ_CONTEXT(uint32_t type, const char* first, const char* second, const char* third);
  // Frees the texts, closes its dialog when open and leaves the dialog queue.
  ~DIALOG_REQ_CONTEXT() override;

  DIALOG_REQ_CONTEXT* nextPending = nullptr;  // the dialog queue, newest first
  char* first = nullptr;   // types 0 to 2: the caption; type 3: the default user name
  char* second = nullptr;  // type 0: the prompt; 1 and 2: the message; 3: the default password
  char* third = nullptr;   // type 0: the default answer
  uint32_t type = DIALOG_INPUT;
  int32_t window = 0;      // the open dialog of Host/Dialogs; 0 while waiting
  bool shown = false;
  bool polled = false;     // passed over once since it opened
};

// Modal: the input dialog; on OK a new tracked copy of the answer goes to *out and the result is true;
// on Cancel false and *out is untouched.
bool InputQuery_GetString(const char* caption, const char* prompt, const char* defaultText, char** out);
// Modal: the Yes/No question; true for Yes.
bool InputQuery_ShowQuestion(const char* caption, const char* text);

// Asynchronous: leave full screen, queue the dialog and give its request id.
int32_t InputQuery_GetStringAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* text);
int32_t InputQuery_ShowMessageAsync(const char* caption, const char* text);
int32_t InputQuery_GetLoginAsync(const char* userName, const char* password);

// Make a request of the type with copies of the texts, push it on the dialog queue (showing it when the
// queue was empty) and give its id.
int32_t InputQuery_QueueInput(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_QueueQuestion(const char* caption, const char* text);
int32_t InputQuery_QueueMessage(const char* caption, const char* text);
int32_t InputQuery_QueueLogin(const char* userName, const char* password);
// Shows the oldest queued dialog, if any, unless it is already open.
void InputQuery_ShowNextDialog();
// Takes a request off the dialog queue and shows the next dialog.
void InputQuery_DialogDone(HTTP_REQ_CONTEXT* request);
// Completes the request of that id with a status and an answer text (taken over): its data is the text
// with size and length strlen + 1, its state done. No such request: the text is dropped.
void InputQuery_SetResult(int32_t id, int32_t status, char* text);
// As InputQuery_SetResult, but the length is the given one; when it is not 0 the byte there becomes
// the 0 that ends the user name and the status is length + 1, else the status is 0.
void InputQuery_SetResultBytes(int32_t id, int32_t length, char* text);

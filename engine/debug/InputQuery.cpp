// The dialogs behind the message, question, input and login built-ins: modal ones over Host/Dialogs,
// asynchronous ones as requests of the request list with a queue that shows one at a time.
#include "engine/debug/InputQuery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Linked through nextPending, apart from the request list's own next.
DIALOG_REQ_CONTEXT* gQueue = nullptr;  // newest first; the tail is the dialog on screen

std::string cut(const char* text) {
  std::string s = text ? text : "";
  // The limit counts bytes. A null text becomes an empty one.
  if (s.size() > static_cast<size_t>(kInputQueryTextSize)) s.resize(kInputQueryTextSize);
  return s;
}

const char* caption() {
  const char* c = GR_Window_GetCaption();
  return c ? c : "";
}

DIALOG_REQ_CONTEXT* queueTail() {
  // New requests go in at the head, so the tail is the oldest: after A, B and C the chain is C, B,
  // A and A is shown first.
  DIALOG_REQ_CONTEXT* d = gQueue;
  while (d && d->nextPending) d = d->nextPending;
  return d;
}

void unqueue(DIALOG_REQ_CONTEXT* request) {
  // Walking the links instead of the nodes removes the head and a middle entry in the same way. A
  // request no longer queued is not found and nothing changes, so both InputQuery_DialogDone and
  // the destructor may call this.
  for (DIALOG_REQ_CONTEXT** p = &gQueue; *p; p = &(*p)->nextPending) {
    if (*p == request) {
      *p = request->nextPending;
      request->nextPending = nullptr;
      return;
    }
  }
}

HTTP_REQ_CONTEXT* findRequest(int32_t id) {
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

void store(HTTP_REQ_CONTEXT* r, int32_t status, char* text, int32_t length) {
  // The request takes over text and releases its previous data.
  MEM_FREE(r->data);
  r->data = reinterpret_cast<uint8_t*>(text);
  r->dataSize = static_cast<int32_t>(std::strlen(text)) + 1;
  r->received = length;
  r->status = status;
  // Set last here, after the data and status are in place, because pollDialog and others take this
  // state to mean that the answer is there.
  r->state = ASYNC_STATE_DONE;
}

// The answer text as the data holds it (its first 0 byte ends it).
const char* answerText(const HTTP_REQ_CONTEXT* r) { return r->data ? reinterpret_cast<const char*>(r->data) : ""; }

int32_t inputResult(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncLoad) {
  // The one text is given both as it stands and as a number: "12.5" gives the value 12.5, and
  // "abc" gives 0.
  const char* text = answerText(r);
  *asyncLoad = DS_MapCreateFromEntries({{"id", static_cast<double>(r->id), nullptr},
                                        {"result", 0, text},
                                        {"value", std::atof(text), nullptr},
                                        {"status", static_cast<double>(r->status), nullptr}});
  // The request leaves the queue only now, when its result is handed out, so the next dialog does
  // not open as soon as the answer is stored.
  InputQuery_DialogDone(r);
  return ASYNC_EVENT_DIALOG;
}

int32_t messageResult(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncLoad) {
  *asyncLoad = DS_MapCreateFromEntries(
      {{"id", static_cast<double>(r->id), nullptr}, {"status", static_cast<double>(r->status), nullptr}});
  InputQuery_DialogDone(r);
  return ASYNC_EVENT_DIALOG;
}

int32_t loginResult(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncLoad) {
  // For a login, received is the length of the user name, and the password starts after the NUL
  // behind it. With "ann", NUL, "pw" the length is 3, dataSize is 7 and the password begins at
  // byte 4.
  int32_t length = r->received.load();
  const char* data = answerText(r);
  // The length is held within the data, so the copy cannot run past its end.
  std::string user(data, static_cast<size_t>(std::max(0, std::min(length, r->dataSize - 1))));
  // A cancelled login holds a single NUL, so 0 + 1 is not below dataSize 1 and the password is
  // empty.
  const char* password = length + 1 < r->dataSize ? data + length + 1 : "";
  *asyncLoad = DS_MapCreateFromEntries({{"id", static_cast<double>(r->id), nullptr},
                                        {"username", 0, user.c_str()},
                                        {"password", 0, password},
                                        {"status", static_cast<double>(r->status), nullptr}});
  InputQuery_DialogDone(r);
  return ASYNC_EVENT_DIALOG;
}

AsyncResultCallback resultOf(uint32_t type) {
  switch (type) {
    case DIALOG_LOGIN:
      return loginResult;
    case DIALOG_MESSAGE:
      return messageResult;
    // Input and question dialogs share this form of result.
    default:
      return inputResult;
  }
}

// Completes a request from the answer its dialog gave, as the dialog's OK/Yes or Cancel/No does.
void complete(DIALOG_REQ_CONTEXT* d, const DialogAnswer& a) {
  switch (d->type) {
    case DIALOG_INPUT:
      // The setters take ownership of the text, so each answer is passed as a fresh copy. A
      // cancelled input gives status 0 and an empty text.
      InputQuery_SetResult(d->id, a.accepted ? 1 : 0, String_Duplicate(a.accepted ? cut(a.text.c_str()).c_str() : ""));
      break;
    case DIALOG_QUESTION:
      DebugConsole->Output(a.accepted ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
      InputQuery_SetResult(d->id, a.accepted ? 1 : 0, String_Duplicate(a.accepted ? "1" : ""));
      break;
    case DIALOG_MESSAGE:
      InputQuery_SetResult(d->id, 1, String_Duplicate("OK"));
      break;
    default: {
      if (!a.accepted) {
        InputQuery_SetResultBytes(d->id, 0, String_Duplicate(""));
        break;
      }
      std::string joined = cut((a.text + "#" + a.password).c_str());
      // Name and password are cut as one text, so a very long name may fill it alone; its length
      // must then not exceed what is left.
      int32_t userLength = static_cast<int32_t>(std::min(a.text.size(), joined.size()));
      InputQuery_SetResultBytes(d->id, userLength, String_Duplicate(joined.c_str()));
      break;
    }
  }
}

// Per-frame work of a shown dialog: from the frame after it opened, its answer completes the request.
void pollDialog(HTTP_REQ_CONTEXT* request) {
  // The cast holds because the DIALOG_REQ_CONTEXT constructor is what installs this function.
  auto* d = static_cast<DIALOG_REQ_CONTEXT*>(request);
  if (!d->shown || d->state.load() == ASYNC_STATE_DONE) return;
  // The first call after opening only sets the mark; the answer is looked for from the second call
  // on.
  if (!d->polled) {
    d->polled = true;
    return;
  }
  DialogAnswer answer;
  if (d->window == 0) {
    answer.accepted = d->type == DIALOG_MESSAGE;  // no window could open: cancelled
  } else if (!Dialogs_PollModeless(d->window, &answer)) {
    return;
  }
  // Forgotten before completing, so that the destructor does not try to close an answered dialog.
  d->window = 0;
  complete(d, answer);
}

int32_t queue(uint32_t type, const char* first, const char* second, const char* third) {
  auto* d = new DIALOG_REQ_CONTEXT(type, first, second, third);
  // Read before the new request is linked in. When others are waiting, nothing opens here;
  // InputQuery_DialogDone shows this one when its turn comes.
  bool wasEmpty = gQueue == nullptr;
  d->nextPending = gQueue;
  gQueue = d;
  if (wasEmpty) InputQuery_ShowNextDialog();
  return d->id;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(uint32_t kind, const char* a, const char* b, const char* c)
    : HTTP_REQ_CONTEXT(nullptr, 0, resultOf(kind), nullptr, nullptr),
      first(a ? String_Duplicate(a) : nullptr),
      second(b ? String_Duplicate(b) : nullptr),
      third(c ? String_Duplicate(c) : nullptr),
      type(kind) {
  onProcess = pollDialog;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
  if (window) Dialogs_CloseModeless(window);
  // Taken out before the memory goes, or the queue would keep a pointer to a deleted request. No
  // other dialog is opened here.
  unqueue(this);
  MEM_FREE(first);
  MEM_FREE(second);
  MEM_FREE(third);
}

bool InputQuery_GetString(const char* title, const char* prompt, const char* defaultText, char** out) {
  GR_D3D_PrepareForDialog();
  std::string answer;
  std::string start = cut(defaultText);
  // On cancel out is left untouched; on success it receives a new copy that the caller must free.
  if (!Dialogs_Input(title, prompt ? prompt : "", start.c_str(), &answer)) return false;
  *out = String_Duplicate(cut(answer.c_str()).c_str());
  return true;
}

bool InputQuery_ShowQuestion(const char* title, const char* text) {
  GR_D3D_PrepareForDialog();
  bool yes = Dialogs_Question(title, text ? text : "");
  DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
  return yes;
}

int32_t InputQuery_GetStringAsync(const char* title, const char* prompt, const char* defaultText) {
  GR_D3D_PrepareForDialog();
  return InputQuery_QueueInput(title, prompt, defaultText);
}

int32_t InputQuery_ShowQuestionAsync(const char* title, const char* text) {
  GR_D3D_PrepareForDialog();
  return InputQuery_QueueQuestion(title, text);
}

int32_t InputQuery_ShowMessageAsync(const char* title, const char* text) {
  GR_D3D_PrepareForDialog();
  return InputQuery_QueueMessage(title, text);
}

int32_t InputQuery_GetLoginAsync(const char* userName, const char* password) {
  GR_D3D_PrepareForDialog();
  return InputQuery_QueueLogin(userName, password);
}

// The Queue functions do the same as the Async ones but without GR_D3D_PrepareForDialog.
int32_t InputQuery_QueueInput(const char* title, const char* prompt, const char* defaultText) {
  return queue(DIALOG_INPUT, title, prompt, defaultText);
}

int32_t InputQuery_QueueQuestion(const char* title, const char* text) { return queue(DIALOG_QUESTION, title, text, nullptr); }

int32_t InputQuery_QueueMessage(const char* title, const char* text) { return queue(DIALOG_MESSAGE, title, text, nullptr); }

int32_t InputQuery_QueueLogin(const char* userName, const char* password) {
  return queue(DIALOG_LOGIN, userName, password, nullptr);
}

void InputQuery_ShowNextDialog() {
  DIALOG_REQ_CONTEXT* d = queueTail();
  // A tail already shown is still waiting for its answer or its result, so nothing more opens.
  if (!d || d->shown) return;
  // Marked before the dialog opens, so that a call arriving through ProcessMessages below returns
  // at the check above instead of opening it twice.
  d->shown = true;
  d->polled = false;
  switch (d->type) {
    case DIALOG_INPUT:
      // Input, question and message dialogs carry the game window's caption; their text is in
      // second. A login instead uses first and second as the starting name and password.
      d->window = Dialogs_OpenModeless(DialogKind::Input, caption(), d->second, cut(d->third).c_str(), nullptr);
      break;
    case DIALOG_QUESTION:
      ProcessMessages();
      d->window = Dialogs_OpenModeless(DialogKind::Question, caption(), d->second, nullptr, nullptr);
      break;
    case DIALOG_MESSAGE:
      d->window = Dialogs_OpenModeless(DialogKind::Message, caption(), d->second, nullptr, nullptr);
      break;
    default:
      d->window = Dialogs_OpenModeless(DialogKind::Login, "Login", nullptr, cut(d->first).c_str(), cut(d->second).c_str());
      break;
  }
}

void InputQuery_DialogDone(HTTP_REQ_CONTEXT* request) {
  unqueue(static_cast<DIALOG_REQ_CONTEXT*>(request));
  InputQuery_ShowNextDialog();
}

void InputQuery_SetResult(int32_t id, int32_t status, char* text) {
  HTTP_REQ_CONTEXT* r = findRequest(id);
  // Text is owned here on every path: it is freed when the request no longer exists, else stored
  // in it.
  if (!r || !text) {
    MEM_FREE(text);
    return;
  }
  // Here received counts the NUL too: "OK" gives 3.
  store(r, status, text, static_cast<int32_t>(std::strlen(text)) + 1);
}

void InputQuery_SetResultBytes(int32_t id, int32_t length, char* text) {
  HTTP_REQ_CONTEXT* r = findRequest(id);
  if (!r || !text) {
    MEM_FREE(text);
    return;
  }
  int32_t size = static_cast<int32_t>(std::strlen(text)) + 1;
  // Keeps the split point inside the text, at most on its final NUL.
  length = std::max(0, std::min(length, size - 1));
  int32_t status = 0;
  if (length != 0) {
    // Overwrites the separator: "ann#pw" with length 3 becomes "ann", NUL, "pw", and the status is
    // 4.
    text[length] = '\0';
    status = length + 1;
  }
  store(r, status, text, length);
  // The count made in store stops at the first NUL, which gives 4 for that example. The full size
  // of 7 is put back so that loginResult can reach the password.
  r->dataSize = size;
}

#include "Host/Dialogs/Dialogs.h"

#include <SDL2/SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Host/Dialogs/DialogForm.h"
#include "Host/Dialogs/DialogWindow.h"
#include "Host/Window/Window_Internal.h"

extern char** environ;

namespace {

struct DialogState {
  std::mutex lock;
  std::deque<DialogAnswer> queue;
  int forced = -1;  // -1 decide from the environment, 0 windowed, 1 headless
  DialogShown last;
  // Open modeless dialogs: a window each, or (headless, or no window could be made) none.
  std::map<int, std::unique_ptr<DialogWindow>> modeless;
  std::map<int, DialogKind> modelessKind;
  int nextHandle = 1;
  std::vector<DialogWindow*> modal;  // the modal dialogs on screen, innermost last
  bool sinkAdded = false;
  uint32_t focusReturnedTo = 0;  // the window the last dialog closed gave the keyboard to
};

DialogState& state() {
  static DialogState s;
  return s;
}

bool takeQueued(DialogAnswer* out) {
  DialogState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.queue.empty()) return false;
  *out = s.queue.front();
  s.queue.pop_front();
  return true;
}

// A text as a dialog shows it: the carriage returns that '#' became, alone or before a line feed, break
// the line as a line feed does.
std::string shownText(const char* text) {
  std::string out;
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') {
      out += '\n';
      if (p[1] == '\n') ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void remember(DialogKind kind, const char* caption, const char* text, const char* defaultText = nullptr,
              const char* defaultPassword = nullptr) {
  DialogState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.last.kind = kind;
  s.last.caption = shownText(caption);
  s.last.text = shownText(text);
  s.last.defaultText = defaultText ? defaultText : "";
  s.last.defaultPassword = defaultPassword ? defaultPassword : "";
  s.last.buttons.clear();
}

// The queued answer, or the default: OK for a message, Cancel/No for anything else.
DialogAnswer queuedOrDefault(DialogKind kind) {
  DialogAnswer a;
  if (takeQueued(&a)) return a;
  a.accepted = kind == DialogKind::Message;
  return a;
}

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Gives the events of the dialog windows to them; the main window never sees them.
bool takeDialogEvent(const SDL_Event& e) {
  DialogState& s = state();
  for (DialogWindow* w : s.modal)
    if (w->Take(e)) return true;
  for (auto& [handle, w] : s.modeless)
    if (w && w->Take(e)) return true;
  return false;
}

void addSink() {
  DialogState& s = state();
  if (s.sinkAdded) return;
  s.sinkAdded = true;
  Window_AddEventSink(takeDialogEvent);
}

// What a modal dialog keeps of the other windows' events to give back when it closes: what the game
// must not lose (quitting, closing, its window's changes). Their keys and clicks are dropped, as a
// modal dialog disables its owner.
bool keptForLater(const SDL_Event& e) {
  return e.type == SDL_QUIT || e.type == SDL_WINDOWEVENT || e.type == SDL_JOYDEVICEADDED ||
         e.type == SDL_JOYDEVICEREMOVED || e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED;
}

// Gives the keyboard back once a dialog closed: to the innermost modal dialog still open, else to the
// game's window.
void returnFocus() {
  DialogState& s = state();
  SDL_Window* to = !s.modal.empty() ? SDL_GetWindowFromID(s.modal.back()->WindowId()) : Window_SdlWindow();
  if (!to) return;
  SDL_RaiseWindow(to);
  SDL_SetWindowInputFocus(to);
  s.focusReturnedTo = SDL_GetWindowID(to);
}

// Shows a dialog in a window of its own until it is answered; false when no window can be made.
bool runModalWindow(const DialogRequest& request, DialogAnswer* answer) {
  DialogWindow window(request);
  if (!window.Open()) return false;
  addSink();
  DialogState& s = state();
  s.modal.push_back(&window);
  std::vector<SDL_Event> later;
  while (!window.Answered()) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 50)) {
      do {
        if (takeDialogEvent(e)) continue;
        if (keptForLater(e)) later.push_back(e);
      } while (!window.Answered() && SDL_PollEvent(&e));
    }
    window.Frame();
    for (auto& [handle, other] : s.modeless)
      if (other) other->Frame();
  }
  s.modal.pop_back();
  for (SDL_Event& e : later) SDL_PushEvent(&e);
  *answer = window.Answer();
  return true;
}

// A modal dialog; once its window is gone the keyboard goes back.
bool runModal(const DialogRequest& request, DialogAnswer* answer) {
  if (!runModalWindow(request, answer)) return false;
  returnFocus();
  return true;
}

void printFallback(const char* caption, const std::string& text) {
  std::fprintf(stderr, "%s%s%s\n", caption, *caption ? ": " : "", text.c_str());
  std::fflush(stderr);
}

// How a helper program ended.
enum class Helper { Missing, Cancelled, Answered };

// Runs a program with an argument vector and keeps what it printed on its standard output.
Helper runForOutput(const char* const* argv, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return Helper::Missing;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return Helper::Missing;
  }
  char buf[1024];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return Helper::Cancelled;
  if (WEXITSTATUS(status) == 127) return Helper::Missing;  // the shell's "not found", should one stand between
  while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
  return WEXITSTATUS(status) == 0 && !out->empty() ? Helper::Answered : Helper::Cancelled;
}

// Runs the optional file chooser program; when it answered, its answer is the picked path.
Helper askChooser(const char* const* argv, std::string* picked) {
  std::string out;
  Helper answer = runForOutput(argv, &out);
  if (answer == Helper::Answered) *picked = out;
  return answer;
}

// The file dialog drawn by the program itself: the file's path typed into an input dialog, starting from
// the folder and name given; saving over an existing file asks first.
bool drawnFileDialog(bool save, const std::string& title, const std::string& filters, const std::string& start,
                     std::string* picked) {
  std::string prompt = save ? "Save as:" : "Open file:";
  if (!filters.empty()) prompt += "\n(" + filters + ")";
  std::string path = start;
  for (;;) {
    DialogAnswer a;
    if (!runModal(DialogRequest_Standard(DialogKind::Input, title, prompt, path, ""), &a) || !a.accepted ||
        a.text.empty())
      return false;
    path = a.text;
    bool exists = access(path.c_str(), F_OK) == 0;
    if (!save && !exists) {
      DialogAnswer ok;
      runModal(DialogRequest_Standard(DialogKind::Message, title, path + "\nFile not found.", "", ""), &ok);
      continue;
    }
    if (save && exists) {
      DialogAnswer replace;
      std::string question = path + " already exists.\nDo you want to replace it?";
      if (!runModal(DialogRequest_Standard(DialogKind::Question, title, question, "", ""), &replace) ||
          !replace.accepted)
        continue;
    }
    *picked = path;
    return true;
  }
}

}  // namespace

bool Dialogs_IsHeadless() {
  DialogState& s = state();
  if (s.forced >= 0) return s.forced == 1;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
  return !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
}

void Dialogs_SetHeadless(bool headless) { state().forced = headless ? 1 : 0; }

DialogShown Dialogs_LastShown() {
  DialogState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.last;
}

void Dialogs_QueueAnswer(const DialogAnswer& answer) {
  DialogState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.queue.push_back(answer);
}

void Dialogs_ClearQueue() {
  DialogState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.queue.clear();
}

int Dialogs_MessageBox(const char* text, const char* caption) {
  if (!text) text = "";
  if (!caption) caption = "";
  remember(DialogKind::Message, caption, text);
  std::string shown = shownText(text);
  if (Dialogs_IsHeadless()) {
    DialogAnswer a;
    takeQueued(&a);
    printFallback(caption, shown);
    return 1;
  }
  DialogAnswer a;
  if (!runModal(DialogRequest_Standard(DialogKind::Message, shownText(caption), shown, "", ""), &a))
    printFallback(caption, shown);
  return 1;
}

bool Dialogs_ErrorChoice(const char* text, bool canIgnore) {
  if (!text) text = "";
  if (Dialogs_IsHeadless()) {
    DialogAnswer a;
    if (takeQueued(&a)) return !canIgnore || a.button != 0;
    return !canIgnore;
  }
  DialogRequest request;
  request.kind = DialogKind::Error;
  request.caption = "Error";
  request.text = shownText(text);
  request.buttons = {{1, "Abort"}};
  if (canIgnore) request.buttons.push_back({0, "Ignore"});
  request.defaultId = 1;
  request.cancelId = canIgnore ? 0 : 1;
  DialogAnswer a;
  if (!runModal(request, &a)) {
    printFallback("Error", request.text);
    return true;
  }
  return a.button != 0;
}

int Dialogs_ChooseButton(DialogKind kind, const char* caption, const char* text, const DialogButton* buttons,
                         int count, int defaultId) {
  if (!caption) caption = "";
  if (!text) text = "";
  remember(kind, caption, text);
  {
    DialogState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (int i = 0; i < count; ++i) s.last.buttons.emplace_back(buttons[i].label ? buttons[i].label : "");
  }
  if (Dialogs_IsHeadless()) {
    // An answer that presses a button the dialog does not have is passed over.
    DialogAnswer a;
    while (takeQueued(&a)) {
      for (int i = 0; i < count; ++i)
        if (buttons[i].id == a.button) return a.button;
    }
    return defaultId;
  }
  DialogRequest request;
  request.kind = kind;
  request.caption = shownText(caption);
  request.text = shownText(text);
  for (int i = 0; i < count; ++i) request.buttons.push_back({buttons[i].id, buttons[i].label ? buttons[i].label : ""});
  request.defaultId = defaultId;
  request.canCancel = false;
  DialogAnswer a;
  if (!runModal(request, &a)) {
    printFallback(caption, request.text);
    return defaultId;
  }
  return a.button;
}

bool Dialogs_PickFile(bool save, const std::vector<std::pair<std::string, std::string>>& filters, const char* folder,
                      const char* defaultName, const char* title, std::string* picked) {
  picked->clear();
  remember(save ? DialogKind::SaveFile : DialogKind::OpenFile, title, defaultName);
  if (Dialogs_IsHeadless()) {
    DialogAnswer a;
    if (!takeQueued(&a) || !a.accepted) return false;
    *picked = a.text;
    return !picked->empty();
  }
  // zenity's file chooser where it is installed; the program's own dialog where it is not.
  std::vector<std::string> args = {"zenity", "--file-selection"};
  if (save) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  if (title && *title) args.push_back(std::string("--title=") + title);
  std::string start = folder && *folder ? std::string(folder) + "/" : std::string();
  if (defaultName) start += defaultName;
  if (!start.empty()) args.push_back("--filename=" + start);
  std::string described;
  for (const auto& [description, patterns] : filters) {
    std::string spaced = patterns;
    for (char& c : spaced)
      if (c == ';') c = ' ';
    args.push_back("--file-filter=" + description + " | " + spaced);
    described += (described.empty() ? "" : ", ") + description + ": " + spaced;
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  Helper chooser = askChooser(argv.data(), picked);
  if (chooser != Helper::Missing) return chooser == Helper::Answered;
  return drawnFileDialog(save, title && *title ? title : (save ? "Save" : "Open"), described, start, picked);
}

bool Dialogs_OpenFile(const char* filter, std::string* picked) {
  picked->clear();
  if (Dialogs_IsHeadless()) {
    DialogAnswer a;
    if (!takeQueued(&a) || !a.accepted) return false;
    *picked = a.text;
    return !picked->empty();
  }
  const char* argv[] = {"zenity", "--file-selection", nullptr};
  Helper chooser = askChooser(argv, picked);
  if (chooser != Helper::Missing) return chooser == Helper::Answered;
  return drawnFileDialog(false, "Open", filter ? filter : "", "", picked);
}

bool Dialogs_Question(const char* caption, const char* text) {
  if (!text) text = "";
  if (!caption) caption = "";
  remember(DialogKind::Question, caption, text);
  if (Dialogs_IsHeadless()) return queuedOrDefault(DialogKind::Question).accepted;
  DialogAnswer a;
  if (!runModal(DialogRequest_Standard(DialogKind::Question, shownText(caption), shownText(text), "", ""), &a)) {
    printFallback(caption, shownText(text));
    return false;
  }
  return a.accepted;
}

bool Dialogs_Input(const char* caption, const char* prompt, const char* defaultText, std::string* answer) {
  remember(DialogKind::Input, caption, prompt, defaultText);
  DialogAnswer a;
  if (Dialogs_IsHeadless()) {
    a = queuedOrDefault(DialogKind::Input);
  } else {
    DialogRequest request = DialogRequest_Standard(DialogKind::Input, shownText(caption), shownText(prompt),
                                          defaultText ? defaultText : "", "");
    if (!runModal(request, &a)) return false;
  }
  if (a.accepted) *answer = a.text;
  return a.accepted;
}

int Dialogs_OpenModeless(DialogKind kind, const char* caption, const char* text, const char* defaultText,
                         const char* defaultPassword) {
  const char* title = kind == DialogKind::Login ? "Login" : caption;
  remember(kind, title, text, defaultText, defaultPassword);
  std::unique_ptr<DialogWindow> window;
  if (!Dialogs_IsHeadless()) {
    window = std::make_unique<DialogWindow>(DialogRequest_Standard(kind, shownText(title), shownText(text),
                                                                defaultText ? defaultText : "",
                                                                defaultPassword ? defaultPassword : ""));
    if (!window->Open()) return 0;
    addSink();
  }
  DialogState& s = state();
  int handle = s.nextHandle++;
  s.modeless[handle] = std::move(window);
  s.modelessKind[handle] = kind;
  return handle;
}

bool Dialogs_PollModeless(int handle, DialogAnswer* answer) {
  DialogState& s = state();
  auto it = s.modeless.find(handle);
  if (it == s.modeless.end()) return false;
  if (!it->second) {
    *answer = queuedOrDefault(s.modelessKind[handle]);
  } else {
    it->second->Frame();
    if (!it->second->Answered()) return false;
    *answer = it->second->Answer();
  }
  bool hadWindow = it->second != nullptr;
  s.modeless.erase(handle);
  s.modelessKind.erase(handle);
  if (hadWindow) returnFocus();
  return true;
}

void Dialogs_CloseModeless(int handle) {
  DialogState& s = state();
  auto it = s.modeless.find(handle);
  if (it == s.modeless.end()) return;
  bool hadWindow = it->second != nullptr;
  s.modeless.erase(it);
  s.modelessKind.erase(handle);
  if (hadWindow) returnFocus();
}

uint32_t Dialogs_FocusReturnedTo() { return state().focusReturnedTo; }

uint32_t Dialogs_ModelessWindowId(int handle) {
  DialogState& s = state();
  auto it = s.modeless.find(handle);
  return it != s.modeless.end() && it->second ? it->second->WindowId() : 0;
}

bool Dialogs_ModelessPicture(int handle, std::vector<uint8_t>* rgba, int* width, int* height) {
  DialogState& s = state();
  auto it = s.modeless.find(handle);
  return it != s.modeless.end() && it->second && it->second->Picture(rgba, width, height);
}

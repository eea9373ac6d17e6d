#include "Host/Dialogs/Dialogs.h"

#include <SDL2/SDL.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

extern char** environ;

namespace {

// A modeless dialog: a zenity process and the pipe of its answer, or (headless) nothing but its kind.
struct Modeless {
  DialogKind kind = DialogKind::Message;
  pid_t pid = -1;
  int output = -1;
  std::string text;
};

struct DialogState {
  std::mutex lock;
  std::deque<DialogAnswer> queue;
  int forced = -1;  // -1 decide from the environment, 0 windowed, 1 headless
  DialogShown last;
  std::map<int, Modeless> modeless;
  int nextHandle = 1;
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

void remember(DialogKind kind, const char* caption, const char* text, const char* defaultText = nullptr,
              const char* defaultPassword = nullptr) {
  DialogState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.last.kind = kind;
  s.last.caption = caption ? caption : "";
  s.last.text = text ? text : "";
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

// Starts a program with an argument vector, its standard output into a pipe; false when it cannot start.
bool spawnWithPipe(const std::vector<std::string>& args, pid_t* pid, int* output) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  int rc = posix_spawnp(pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  *output = fds[0];
  return true;
}

// The zenity arguments of a dialog.
std::vector<std::string> zenityArgs(DialogKind kind, const char* caption, const char* text, const char* defaultText) {
  std::vector<std::string> a = {"zenity", "--no-markup", std::string("--title=") + (caption ? caption : "")};
  switch (kind) {
    case DialogKind::Question:
      a.insert(a.begin() + 1, "--question");
      break;
    case DialogKind::Input:
      a.insert(a.begin() + 1, "--entry");
      a.push_back(std::string("--entry-text=") + (defaultText ? defaultText : ""));
      break;
    case DialogKind::Login:
      a = {"zenity", "--password", "--username", "--title=Login"};
      return a;
    default:
      a.insert(a.begin() + 1, "--info");
      break;
  }
  a.push_back(std::string("--text=") + (text ? text : ""));
  return a;
}

// Turns a finished zenity's exit status and output into an answer.
DialogAnswer answerFrom(DialogKind kind, int status, std::string out) {
  DialogAnswer a;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  a.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (kind == DialogKind::Login) {
    size_t bar = out.find('|');
    a.text = out.substr(0, bar);
    if (bar != std::string::npos) a.password = out.substr(bar + 1);
  } else {
    a.text = out;
  }
  return a;
}

// Runs a program with an argument vector and returns what it printed on its standard output.
bool runForOutput(const char* const* argv, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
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
    return false;
  }
  char buf[1024];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  if (Dialogs_IsHeadless()) {
    DialogAnswer a;
    takeQueued(&a);
    std::fprintf(stderr, "%s%s%s\n", caption, *caption ? ": " : "", text);
    std::fflush(stderr);
    return 1;
  }
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr) != 0) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
  }
  return 1;
}

bool Dialogs_ErrorChoice(const char* text, bool canIgnore) {
  if (!text) text = "";
  if (Dialogs_IsHeadless()) {
    DialogAnswer a;
    if (takeQueued(&a)) return !canIgnore || a.button != 0;
    return !canIgnore;
  }
  SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Abort"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Ignore"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_ERROR;
  box.title = "Error";
  box.message = text;
  box.numbuttons = canIgnore ? 2 : 1;
  box.buttons = buttons;
  int chosen = 1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) {
    std::fprintf(stderr, "Error: %s\n", text);
    return true;
  }
  return chosen != 0;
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
  std::vector<SDL_MessageBoxButtonData> data;
  for (int i = 0; i < count; ++i) {
    Uint32 flags = buttons[i].id == defaultId ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    data.push_back({flags, buttons[i].id, buttons[i].label ? buttons[i].label : ""});
  }
  SDL_MessageBoxData box{};
  box.flags = kind == DialogKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  box.title = caption;
  box.message = text;
  box.numbuttons = count;
  box.buttons = data.data();
  for (;;) {
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
      std::fprintf(stderr, "%s: %s\n", caption, text);
      return defaultId;
    }
    if (chosen >= 0) return chosen;
  }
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
  std::vector<std::string> args = {"zenity", "--file-selection"};
  if (save) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  if (title && *title) args.push_back(std::string("--title=") + title);
  std::string start = folder && *folder ? std::string(folder) + "/" : std::string();
  if (defaultName) start += defaultName;
  if (!start.empty()) args.push_back("--filename=" + start);
  for (const auto& [description, patterns] : filters) {
    std::string spaced = patterns;
    for (char& c : spaced)
      if (c == ';') c = ' ';
    args.push_back("--file-filter=" + description + " | " + spaced);
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::string out;
  if (!runForOutput(argv.data(), &out)) return false;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  *picked = out;
  return !out.empty();
}

bool Dialogs_OpenFile(const char*, std::string* picked) {
  picked->clear();
  if (Dialogs_IsHeadless()) {
    DialogAnswer a;
    if (!takeQueued(&a) || !a.accepted) return false;
    *picked = a.text;
    return !picked->empty();
  }
  const char* argv[] = {"zenity", "--file-selection", nullptr};
  std::string out;
  if (!runForOutput(argv, &out)) return false;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  *picked = out;
  return !out.empty();
}

bool Dialogs_Question(const char* caption, const char* text) {
  if (!text) text = "";
  if (!caption) caption = "";
  remember(DialogKind::Question, caption, text);
  if (Dialogs_IsHeadless()) return queuedOrDefault(DialogKind::Question).accepted;
  SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = caption;
  box.message = text;
  box.numbuttons = 2;
  box.buttons = buttons;
  int chosen = 0;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) return false;
  return chosen == 1;
}

bool Dialogs_Input(const char* caption, const char* prompt, const char* defaultText, std::string* answer) {
  remember(DialogKind::Input, caption, prompt, defaultText);
  DialogAnswer a;
  if (Dialogs_IsHeadless()) {
    a = queuedOrDefault(DialogKind::Input);
  } else {
    pid_t pid;
    int output;
    if (!spawnWithPipe(zenityArgs(DialogKind::Input, caption, prompt, defaultText), &pid, &output)) return false;
    std::string out;
    char buf[1024];
    ssize_t n;
    while ((n = read(output, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(output);
    int status = 0;
    waitpid(pid, &status, 0);
    a = answerFrom(DialogKind::Input, status, out);
  }
  if (a.accepted) *answer = a.text;
  return a.accepted;
}

int Dialogs_OpenModeless(DialogKind kind, const char* caption, const char* text, const char* defaultText,
                         const char* defaultPassword) {
  remember(kind, kind == DialogKind::Login ? "Login" : caption, text, defaultText, defaultPassword);
  Modeless m;
  m.kind = kind;
  if (!Dialogs_IsHeadless()) {
    if (!spawnWithPipe(zenityArgs(kind, caption, text, defaultText), &m.pid, &m.output)) return 0;
    fcntl(m.output, F_SETFL, O_NONBLOCK);
  }
  DialogState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int handle = s.nextHandle++;
  s.modeless[handle] = m;
  return handle;
}

bool Dialogs_PollModeless(int handle, DialogAnswer* answer) {
  DialogState& s = state();
  Modeless m;
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.modeless.find(handle);
    if (it == s.modeless.end()) return false;
    m = it->second;
  }
  if (m.pid < 0) {
    *answer = queuedOrDefault(m.kind);
  } else {
    char buf[1024];
    ssize_t n;
    while ((n = read(m.output, buf, sizeof buf)) > 0) m.text.append(buf, static_cast<size_t>(n));
    int status = 0;
    if (waitpid(m.pid, &status, WNOHANG) != m.pid) {
      std::lock_guard<std::mutex> g(s.lock);
      s.modeless[handle].text = m.text;
      return false;
    }
    while ((n = read(m.output, buf, sizeof buf)) > 0) m.text.append(buf, static_cast<size_t>(n));
    close(m.output);
    *answer = answerFrom(m.kind, status, m.text);
  }
  std::lock_guard<std::mutex> g(s.lock);
  s.modeless.erase(handle);
  return true;
}

void Dialogs_CloseModeless(int handle) {
  DialogState& s = state();
  Modeless m;
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.modeless.find(handle);
    if (it == s.modeless.end()) return;
    m = it->second;
    s.modeless.erase(it);
  }
  if (m.pid < 0) return;
  kill(m.pid, SIGTERM);
  waitpid(m.pid, nullptr, 0);
  close(m.output);
}

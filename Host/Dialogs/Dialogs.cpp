#include "Host/Dialogs/Dialogs.h"

#include <SDL2/SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

extern char** environ;

namespace {

struct DialogState {
  std::mutex lock;
  std::deque<DialogAnswer> queue;
  int forced = -1;  // -1 decide from the environment, 0 windowed, 1 headless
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

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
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

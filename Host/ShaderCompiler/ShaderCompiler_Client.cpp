// Each compile runs in the separate program "shadercompile": the front end has inputs on which it
// crashes, and a game's data file must not take the runner down with it; the program also keeps the
// compiler's libraries out of everything else. The program text goes to its standard input, and
// the record comes back on its standard output. A compiler that cannot be started, dies, or takes
// longer than kDeadlineMs fails the compile.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Host/ShaderCompiler/ShaderCompiler_Internal.h"

namespace {

constexpr int kDeadlineMs = 20000;

// The compiling program: the one the environment names, else the one beside the running program (the
// build tree), else the installed one in its private folder, found from the running program's folder.
std::string compilerPath() {
  if (const char* named = std::getenv("KESTRUN_SHADER_COMPILER")) return named;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return kShaderCompilerProgram;
  std::string path(self, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string beside = folder + kShaderCompilerProgram;
  if (access(beside.c_str(), X_OK) == 0) return beside;
  std::string installed = folder + KESTRUN_LIBEXEC_FROM_BIN "/" + kShaderCompilerProgram;
  return access(installed.c_str(), X_OK) == 0 ? installed : beside;
}

bool writeAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the program closes its output; false when the deadline passes first.
bool readAll(int fd, std::vector<uint8_t>* out) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  uint8_t buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out->insert(out->end(), buffer, buffer + n);
  }
}

// Starts the program with its standard input and output on pipes; 0 when it cannot be started.
pid_t start(GfxShaderStage stage, int* input, int* output) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return 0;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return 0;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string path = compilerPath();
  const char* which = stage == GfxShaderStage::Pixel ? "pixel" : "vertex";
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(which), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ) != 0) child = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (!child) {
    close(in[1]);
    close(out[0]);
    return 0;
  }
  *input = in[1];
  *output = out[0];
  return child;
}

}  // namespace

bool ShaderCompiler_Compile(GfxShaderStage stage, const char* hlsl, GfxShaderCode* out, std::string* messages) {
  if (!hlsl || !out) return false;
  *out = GfxShaderCode{};
  out->stage = stage;
  int input = -1, output = -1;
  pid_t child = start(stage, &input, &output);
  if (!child) {
    if (messages) *messages += "The shader compiler could not be started.\n";
    return false;
  }
  // The program reads all of its input before it writes, so the text can be sent whole first.
  void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
  writeAll(input, hlsl, std::strlen(hlsl));
  close(input);
  signal(SIGPIPE, previous);
  std::vector<uint8_t> bytes;
  bool finished = readAll(output, &bytes);
  close(output);
  if (!finished) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  bool ok = false;
  std::string text;
  GfxShaderCode code;
  if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ShaderCompiler_Decode(bytes, &ok, &text, &code)) {
    if (messages) *messages += finished ? "The shader compiler failed on this program.\n"
                                        : "The shader compiler took too long on this program.\n";
    return false;
  }
  if (messages) *messages += text;
  code.stage = stage;
  *out = code;
  return ok;
}

// Start-up to the end of the first frame of an empty game, headless: one room with one instance whose
// create event calls game_end, run through the whole program cycle (start-up, the first frame, shut-down)
// in a fresh child process each time, so that each run pays its own library loading and has its own
// memory peak. The cycle runs on the memory device (everything that is ours, no GL context) and on the
// OpenGL device, timing the context's creation apart. Prints the split of time and memory; the median of
// a few runs of each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "engine/core/Base/Timing.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Window.h"
#include "Host/Heap/Heap.h"
#include "engine/app/Kestrun.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

double gContextSeconds = 0.0;
double gWaitSeconds = 0.0;

// The real clock, counting the time the frame loop sleeps to keep the room's speed: that wait is the
// game's pace, not start-up work, and the split shows it apart.
void countedSleep(int64_t microseconds) {
  auto start = Clock::now();
  Timing_Sleep(microseconds);
  gWaitSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}
const SRunClock kCountedClock = {Timing_Microseconds, countedSleep};
long gContextKb = 0;

long residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

GraphicsDevice* memoryDevice(const GfxPresentParams& p) {
  GfxCaps caps;
  caps.simultaneousRenderTargets = 4;
  return GraphicsDevice_CreateMemory(p, caps);
}

GraphicsDevice* timedGL(const GfxPresentParams& p) {
  long before = residentKb();
  auto start = Clock::now();
  GraphicsDevice* d = GraphicsDevice_CreateGL(p);
  gContextSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  gContextKb = residentKb() - before;
  return d;
}

double runOnce(const std::string& game) {
  const char* argv[] = {"runner", "-game", game.c_str()};
  std::fflush(stdout);
  int saved = dup(1);
  FILE* devNull = std::fopen("/dev/null", "w");
  dup2(fileno(devNull), 1);
  auto start = Clock::now();
  WinMain(3, argv);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(devNull);
  return seconds;
}

struct Sample {
  double seconds = 0.0;
  double cpuSeconds = 0.0;  // of every thread of the child: steadier than the wall clock on a busy machine
  long peakKb = 0;
  double contextSeconds = 0.0;
  long contextKb = 0;
  double waitSeconds = 0.0;
};

constexpr int kRuns = 5;

// The window system alone, as the runner's window start and shut-down use it for this game: video
// start-up (with the GL library it loads), the desktop mode, a hidden window of the game's size, its
// borders, caption and cursor, and the window's destruction.
double windowSystemOnce() {
  auto start = Clock::now();
  HostDisplayMode desktop;
  if (!Window_GetDesktopMode(&desktop)) desktop = HostDisplayMode{640, 480, 32, 60};
  Window_Create(std::min(640, desktop.width), std::min(480, desktop.height), "", false, false, true);
  int left = 0, top = 0, right = 0, bottom = 0;
  Window_GetBorders(&left, &top, &right, &bottom);
  Window_SetTitle("Kestrun");
  Window_SetCursor(HostCursor::None);
  Window_Destroy();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the cycle in a child process on the device the factory makes (the window system alone without
// one) and reads back what it measured.
Sample runChild(const std::string& game, GR_DeviceFactory factory) {
  int fds[2];
  Sample sample;
  if (pipe(fds) != 0) return sample;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Sample child;
    double cpuStart = cpuSeconds();
    if (factory) {
      GR_D3D_SetDeviceFactory(factory);
      Run_SetClock(&kCountedClock);
      child.seconds = runOnce(game);
    } else {
      child.seconds = windowSystemOnce();
    }
    child.cpuSeconds = cpuSeconds() - cpuStart;
    child.peakKb = peakKb();
    child.contextSeconds = gContextSeconds;
    child.contextKb = gContextKb;
    child.waitSeconds = gWaitSeconds;
    ssize_t written = write(fds[1], &child, sizeof child);
    _exit(written == sizeof child ? 0 : 1);
  }
  close(fds[1]);
  if (pid > 0) {
    if (read(fds[0], &sample, sizeof sample) != sizeof sample) sample = Sample{};
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return sample;
}

std::vector<Sample> measure(const std::string& game, GR_DeviceFactory factory) {
  std::vector<Sample> samples;
  for (int i = 0; i < kRuns; ++i) samples.push_back(runChild(game, factory));
  return samples;
}

// The median of each figure on its own.
Sample median(std::vector<Sample> samples) {
  auto mid = [&](auto field) {
    std::sort(samples.begin(), samples.end(), [&](const Sample& a, const Sample& b) { return a.*field < b.*field; });
    return samples[samples.size() / 2].*field;
  };
  Sample m;
  m.seconds = mid(&Sample::seconds);
  m.cpuSeconds = mid(&Sample::cpuSeconds);
  m.peakKb = mid(&Sample::peakKb);
  m.contextSeconds = mid(&Sample::contextSeconds);
  m.contextKb = mid(&Sample::contextKb);
  m.waitSeconds = mid(&Sample::waitSeconds);
  return m;
}

// The whole program started fresh, as a user starts it: the runner beside this program, on the OpenGL
// device, paying its own loading of every library it links (which a forked child above inherits
// ready). The median wall time and peak memory of a few runs; zeros when no runner stands beside this
// program.
struct FreshRun {
  double seconds = 0.0;
  long peakKb = 0;
};

FreshRun freshRunner(const std::string& game) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string runner(self, static_cast<size_t>(n));
  runner = runner.substr(0, runner.rfind('/') + 1) + "runner";
  if (access(runner.c_str(), X_OK) != 0) return {};
  std::vector<double> times;
  std::vector<long> peaks;
  for (int i = 0; i < kRuns; ++i) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* args[] = {runner.data(), const_cast<char*>("-game"), const_cast<char*>(game.c_str()), nullptr};
    auto start = Clock::now();
    pid_t pid = 0;
    rusage usage{};
    if (posix_spawn(&pid, runner.c_str(), &actions, nullptr, args, environ) == 0) wait4(pid, nullptr, 0, &usage);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    peaks.push_back(usage.ru_maxrss);
    posix_spawn_file_actions_destroy(&actions);
  }
  std::sort(times.begin(), times.end());
  std::sort(peaks.begin(), peaks.end());
  return {times[times.size() / 2], peaks[peaks.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  Heap_KeepFreedMemory();  // the program's heap settings, as start-up makes them
  Runner_InstallHooks();  // what start-up installs for the lower layers
  Dialogs_SetHeadless(true);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  GameDescription g;
  g.header.windowWidth = 640;
  g.header.windowHeight = 480;
  ObjectDesc o;
  o.name = "ender";
  EventDesc create;
  create.type = 0;
  create.code.text = "game_end();";
  o.events.push_back(create);
  g.objects.push_back(o);
  RoomDesc r;
  r.name = "room0";
  r.width = 640;
  r.height = 480;
  r.speed = 60;
  InstanceDesc in;
  in.object = 0;
  r.instances.push_back(in);
  g.rooms.push_back(r);
  std::vector<uint8_t> data;
  std::string error;
  char path[] = "/tmp/startup_benchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || !DataFile_Write(g, &data, &error) || !DataFile_WriteFile(path, data, &error)) {
    std::fprintf(stderr, "cannot write the game: %s\n", error.c_str());
    return 1;
  }
  close(fd);

  // "memory" alone runs only the memory-device cycle (for a profiler), many times.
  if (argc > 1 && std::string(argv[1]) == "memory") {
    for (int i = 0; i < (std::getenv("STARTUP_RUNS") ? std::atoi(std::getenv("STARTUP_RUNS")) : 40); ++i) runChild(path, memoryDevice);
    unlink(path);
    return 0;
  }
  Sample system = median(measure(path, nullptr));
  Sample memory = median(measure(path, memoryDevice));
  Sample withGL = median(measure(path, timedGL));
  FreshRun fresh = freshRunner(path);
  unlink(path);

  double ours = memory.seconds - system.seconds;
  std::printf("start-up to the end of the first frame and shut-down, empty game, headless (median of %d)\n", kRuns);
  std::printf("  window system alone (video start, GL library, hidden window): %.4f s (cpu %.4f s), peak %.1f MB\n",
              system.seconds, system.cpuSeconds, system.peakKb / 1024.0);
  std::printf("  whole cycle on the memory device (no GL context):            %.4f s (cpu %.4f s), peak %.1f MB\n",
              memory.seconds, memory.cpuSeconds, memory.peakKb / 1024.0);
  std::printf("  whole cycle on the OpenGL device:                            %.4f s (cpu %.4f s), peak %.1f MB\n",
              withGL.seconds, withGL.cpuSeconds, withGL.peakKb / 1024.0);
  std::printf("    of which the GL context:                                   %.4f s, %.1f MB resident\n",
              withGL.contextSeconds, withGL.contextKb / 1024.0);
  if (fresh.seconds > 0.0)
    std::printf("  the runner as a fresh process (OpenGL device, loading its libraries, exit): %.4f s, peak %.1f MB\n",
                fresh.seconds, fresh.peakKb / 1024.0);
  std::printf("  ours (memory-device cycle less the window system):           %.4f s (cpu %.4f s), %.1f MB\n", ours,
              memory.cpuSeconds - system.cpuSeconds, (memory.peakKb - system.peakKb) / 1024.0);
  std::printf("    of which the first frame's wait for its time (room speed):  %.4f s\n", memory.waitSeconds);
  std::printf("  ours less that wait:                                         %.4f s\n", ours - memory.waitSeconds);
  return 0;
}

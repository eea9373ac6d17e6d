// The profiler's call tree, frame samples and reply.
#include "engine/core/Profiler/Profiler.h"

#include <cstring>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Timing.h"

namespace {

// One item at one place in the tree, linked by indexes into nodes, with -1 for no link. calls and
// total add up until Reset, while frameTotal holds only the time since the last recorded sample.
struct ProfileNode {
  uint32_t key;
  uint32_t calls;
  uint32_t total;
  int32_t firstChild;
  int32_t nextSibling;
  uint32_t frameTotal;
};

struct StackEntry {
  int32_t node;
  uint64_t start;
};

struct Profiler {
  uint64_t overhead = 0;
  std::vector<StackEntry> stack;
  std::vector<ProfileNode> nodes;
  bool initialised = false;
  bool enabled = false;
  bool paused = false;
  bool frameInProgress = false;
  bool active = false;
  int32_t frameCount = 0;
  uint64_t previousFrameStart = 0;
  uint64_t totalFrameTime = 0;
  uint64_t totalBetweenFrames = 0;
  uint64_t stepStart = 0;
  uint64_t totalStepTime = 0;
  uint64_t lastStepTime = 0;
  int32_t current = 0;
  std::vector<int32_t> samples;
  int64_t publishedOverhead = 0;
  int64_t (*clock)() = nullptr;
};
Profiler gProfiler;

// The profiler's activity, mirrored in the word of the run's watchers.
void setActive(bool active) {
  gProfiler.active = active;
  Runner_Settings().profilerActive = active;
}

uint64_t now() { return static_cast<uint64_t>(gProfiler.clock ? gProfiler.clock() : Timing_Microseconds()); }

// The kind takes the top 4 bits and the id the low 28, so kind 6 with id 21 gives 0x60000015,
// which reportedId turns into 600021.
uint32_t keyOf(int32_t kind, int32_t id) {
  return static_cast<uint32_t>(kind) << 28 | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
}

// The reported id: kind × 100000 + the low 28 bits of the id.
uint32_t reportedId(uint32_t key) { return (key >> 28) * 100000u + (key & 0x0FFFFFFFu); }

void rootOnly() {
  gProfiler.nodes.clear();
  gProfiler.nodes.push_back(ProfileNode{0, 0, 0, -1, -1, 0});
  gProfiler.current = 0;
}

// Searches only the children of current, so the same item under two parents gets two nodes. A new
// node goes to the end of the sibling chain. Links are indexes because push_back can move the
// nodes.
int32_t findOrAddChild(int32_t kind, int32_t id) {
  Profiler& p = gProfiler;
  uint32_t key = keyOf(kind, id);
  int32_t last = -1;
  for (int32_t child = p.nodes[static_cast<size_t>(p.current)].firstChild; child >= 0;
       child = p.nodes[static_cast<size_t>(child)].nextSibling) {
    if (p.nodes[static_cast<size_t>(child)].key == key) return child;
    last = child;
  }
  int32_t index = static_cast<int32_t>(p.nodes.size());
  p.nodes.push_back(ProfileNode{key, 0, 0, -1, -1, 0});
  if (last < 0)
    p.nodes[static_cast<size_t>(p.current)].firstChild = index;
  else
    p.nodes[static_cast<size_t>(last)].nextSibling = index;
  return index;
}

}  // namespace

bool ProfilerActive() { return gProfiler.active; }
// The address stays good through Init and Shutdown, since both assign into the one global object.
const bool* Profiler_ActiveWord() { return &gProfiler.active; }

void CProfiler::Init() {
  Profiler& p = gProfiler;
  int64_t (*clock)() = p.clock;
  p = Profiler{};
  p.clock = clock;
  p.initialised = true;
  p.stack.reserve(10);
  p.nodes.reserve(128);
  p.samples.reserve(32768);
  rootOnly();
}

void CProfiler::Shutdown() {
  if (!gProfiler.initialised) return;
  int64_t (*clock)() = gProfiler.clock;
  gProfiler = Profiler{};
  gProfiler.clock = clock;
  setActive(false);
}

// Switching on only sets the flag: the next BeginFrame raises active, so profiling starts on a
// frame boundary. Switching off acts at once.
void CProfiler::SetEnabled(bool enabled) {
  gProfiler.enabled = enabled;
  if (!enabled) setActive(false);
}

void CProfiler::SetPaused(bool paused) {
  gProfiler.paused = paused;
  if (paused) setActive(false);
}

void CProfiler::BeginFrame() {
  Profiler& p = gProfiler;
  if (!p.initialised || !p.enabled || p.paused) {
    setActive(false);
    // Zero makes the next active frame skip the between-frames sum, so the idle gap is not
    // counted.
    p.previousFrameStart = 0;
    return;
  }
  setActive(true);
  p.frameInProgress = true;
  p.publishedOverhead = static_cast<int64_t>(p.overhead);
  p.overhead = 0;
  // Entries can remain when profiling was switched off between an Enter and its Leave. Their
  // starts were reckoned with the overhead just zeroed, so they must go.
  p.stack.clear();
  p.current = 0;
  uint64_t t = now();
  if (p.previousFrameStart != 0) p.totalBetweenFrames += t - p.previousFrameStart;
  p.previousFrameStart = t;
}

void CProfiler::Enter(int32_t kind, int32_t id) {
  Profiler& p = gProfiler;
  if (!p.initialised) return;
  uint64_t t0 = now();
  p.current = findOrAddChild(kind, id);
  // The start is filled in below, so that the search and this push fall between t0 and t1 and
  // count as overhead.
  p.stack.push_back(StackEntry{p.current, 0});
  uint64_t t1 = now();
  p.overhead += t1 - t0;
  // Starts are kept on a clock without overhead. With t0 = 100, t1 = 103 and no earlier overhead,
  // start is 100; a Leave at 150 gets 150 - 3 - 100 = 47, and a nested Enter costing 2 would make
  // that 45.
  p.stack.back().start = t1 - p.overhead;
}

void CProfiler::Leave() {
  Profiler& p = gProfiler;
  uint64_t t = now();
  // Reset and BeginFrame empty the stack, so a Leave whose entry is gone changes nothing.
  if (p.stack.empty()) return;
  StackEntry entry = p.stack.back();
  p.stack.pop_back();
  uint32_t elapsed = static_cast<uint32_t>(t - p.overhead - entry.start);
  ProfileNode& node = p.nodes[static_cast<size_t>(entry.node)];
  node.calls += 1;
  node.total += elapsed;
  node.frameTotal += elapsed;
  p.current = p.stack.empty() ? 0 : p.stack.back().node;
}

void CProfiler::BeginStep() {
  Profiler& p = gProfiler;
  // Uses the same overhead-free clock as Enter: at 500 with overhead 20 this is 480, and an
  // EndStep at 900 with overhead 60 adds 900 - 60 - 480 = 360.
  p.stepStart = now() - p.overhead;
  p.lastStepTime = 0;
  Enter(kProfileSection, kProfileGameStep);
}

void CProfiler::EndStep() {
  Profiler& p = gProfiler;
  Leave();
  uint64_t step = now() - p.overhead - p.stepStart;
  p.totalStepTime += step;
  p.lastStepTime = step;
}

void CProfiler::RecordFrame() {
  Profiler& p = gProfiler;
  // Cleared even when profiling went off in mid-frame, or TakeProfile would go on answering 0.
  p.frameInProgress = false;
  if (!p.active) return;
  p.frameCount += 1;
  uint32_t frameTime = static_cast<uint32_t>(now() - p.overhead - p.previousFrameStart);
  p.totalFrameTime += frameTime;
  int32_t n = static_cast<int32_t>(p.nodes.size());
  p.samples.push_back(static_cast<int32_t>(frameTime));
  p.samples.push_back(static_cast<int32_t>(p.lastStepTime));
  p.samples.push_back(n);
  // With only the root present the sample ends after its three words; otherwise three more follow
  // for each node, root included.
  if (n < 2) return;
  for (ProfileNode& node : p.nodes) {
    p.samples.push_back(static_cast<int32_t>(reportedId(node.key)));
    p.samples.push_back(static_cast<int32_t>(node.frameTotal));
    // The next sibling goes in the high half and the first child in the low half: sibling 2 and no
    // child (-1) give 0x0002FFFF.
    p.samples.push_back(static_cast<int32_t>(static_cast<uint32_t>(node.nextSibling) << 16 |
                                             (static_cast<uint32_t>(node.firstChild) & 0xFFFFu)));
    node.frameTotal = 0;
  }
}

void CProfiler::TakeProfile(ProfileWordSink sink, void* context) {
  Profiler& p = gProfiler;
  auto s32 = [&](int32_t v) { sink(context, static_cast<uint32_t>(v)); };
  auto f32 = [&](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    sink(context, bits);
  };
  if (p.frameInProgress || p.frameCount == 0) {
    s32(0);
    return;
  }
  s32(p.frameCount);
  f32(static_cast<float>(p.totalFrameTime) / 1000.0f);
  f32(static_cast<float>(p.totalStepTime) / 1000.0f);
  f32(static_cast<float>(p.totalBetweenFrames) / 1000.0f);
  s32(static_cast<int32_t>(p.nodes.size()));
  if (p.nodes.size() > 1) {
    for (const ProfileNode& node : p.nodes) {
      sink(context, reportedId(node.key));
      sink(context, node.calls);
      sink(context, node.total);
      s32(node.firstChild);
      s32(node.nextSibling);
    }
  }
  sink(context, 1);
  for (int32_t word : p.samples) s32(word);
  // Reset leaves the samples alone, so they are cleared here. They hold indexes into the tree that
  // Reset is about to drop.
  p.samples.clear();
  Reset();
}

void CProfiler::Reset() {
  Profiler& p = gProfiler;
  p.frameCount = 0;
  p.totalFrameTime = 0;
  p.totalStepTime = 0;
  p.totalBetweenFrames = 0;
  p.stack.clear();
  rootOnly();
}

int64_t CProfiler::PublishedOverhead() { return gProfiler.publishedOverhead; }

void CProfiler::SetClock(int64_t (*clock)()) { gProfiler.clock = clock; }

namespace {
// Whether the step being timed is the game step (the other one is the frame wait).
bool gGameStep = false;
}  // namespace

bool Profiler_IsOn() { return ProfilerActive(); }
void Profiler_BeginFrame() { CProfiler::BeginFrame(); }
void Profiler_EndFrame() { CProfiler::RecordFrame(); }
int64_t Profiler_OwnTime() { return CProfiler::PublishedOverhead(); }

// The tick's two timed steps follow one another: the frame wait, then the game step.
void Profiler_BeginStep(const char* name) {
  if (!ProfilerActive()) return;
  // A null or different name counts as the frame wait. Profiler_EndStep gets no name and relies on
  // this flag, so the two steps must not nest.
  gGameStep = name && std::strcmp(name, "Frame") == 0;
  if (gGameStep)
    CProfiler::BeginStep();
  else
    CProfiler::Enter(kProfileSection, kProfileFrameWait);
}

void Profiler_EndStep() {
  if (!ProfilerActive()) return;
  if (gGameStep)
    CProfiler::EndStep();
  else
    CProfiler::Leave();
}

void Profiler_Init() { CProfiler::Init(); }

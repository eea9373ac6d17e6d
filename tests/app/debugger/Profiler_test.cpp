// The profiler's call tree, counts, times and samples over a known workload on a clock the test sets.
#include <gtest/gtest.h>

#include "DebuggerTestSupport.h"
#include "engine/core/Profiler/Profiler.h"

using debuggertest::Reply;

namespace {

// Feeds the profiler frames whose lengths are set by hand and decodes what it writes. The profiler
// reads gNow through fakeClock, so time passes only where a test adds to it and the expected
// figures are exact. Each frame goes from BeginFrame to RecordFrame, with the game step and nested
// Enter and Leave pairs between them. Profile then drains the recorded frames, so a second call
// without new frames gives 0.
int64_t gNow = 0;
int64_t fakeClock() { return gNow; }

class ProfilerTest : public testing::Test {
 protected:
  void SetUp() override {
    gNow = 1000;
    CProfiler::SetClock(fakeClock);
    CProfiler::Init();
    CProfiler::SetEnabled(true);
  }
  void TearDown() override {
    CProfiler::Shutdown();
    CProfiler::SetClock(nullptr);
  }
  static void Item(int32_t kind, int32_t id, int64_t micros) {
    CProfiler::Enter(kind, id);
    gNow += micros;
    CProfiler::Leave();
  }
  static Reply Profile() {
    DebugWriter out;
    CProfiler::WriteToBuffer(&out);
    return Reply(out.bytes);
  }
};

// One entry of the node table, in the order of its five words. The links are positions in that
// table.
struct Node {
  uint32_t id, calls, total;
  int32_t firstChild, nextSibling;
};

std::vector<Node> readNodes(Reply& r, int32_t n) {
  std::vector<Node> nodes;
  // With a single node, the root, the reply holds no table, so nothing may be read for it.
  for (int32_t i = 0; i < n && n > 1; ++i) {
    Node node;
    node.id = r.U32();
    node.calls = r.U32();
    node.total = r.U32();
    node.firstChild = r.S32();
    node.nextSibling = r.S32();
    nodes.push_back(node);
  }
  return nodes;
}

TEST_F(ProfilerTest, NothingToSendBeforeAFrameOrWhileOneRuns) {
  Reply none = Profile();
  EXPECT_EQ(none.S32(), 0);
  EXPECT_EQ(none.Remaining(), 0u);
  CProfiler::BeginFrame();
  EXPECT_TRUE(ProfilerActive());
  Reply running = Profile();
  EXPECT_EQ(running.S32(), 0);
  EXPECT_EQ(running.Remaining(), 0u);
}

TEST_F(ProfilerTest, AFrameWithOnlyTheRoot) {
  CProfiler::BeginFrame();
  gNow += 400;
  CProfiler::RecordFrame();
  Reply r = Profile();
  EXPECT_EQ(r.S32(), 1);
  // 400 microseconds are sent as 0.4 milliseconds. The step time is 0 because no step ran, and the
  // time between frame starts is 0 because one frame has no neighbour.
  EXPECT_FLOAT_EQ(r.F32(), 0.4f);
  EXPECT_FLOAT_EQ(r.F32(), 0.0f);
  EXPECT_FLOAT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.S32(), 1);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.S32(), 400);
  EXPECT_EQ(r.S32(), 0);
  EXPECT_EQ(r.S32(), 1);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(Profile().S32(), 0);  // sent and started again
}

TEST_F(ProfilerTest, CountsAndTimesOfAKnownWorkload) {
  for (int frame = 0; frame < 2; ++frame) {
    CProfiler::BeginFrame();
    // This time and the 100 after EndStep belong to the frame but not to the step.
    gNow += 10;
    CProfiler::BeginStep();
    // An event (code 3) calls script 5 twice, which calls built-in 7; another event (code 4) calls 5.
    CProfiler::Enter(kProfileCode, 3);
    for (int call = 0; call < 2; ++call) {
      CProfiler::Enter(kProfileCode, 5);
      gNow += 5;
      Item(kProfileBuiltIn, 7, 20);
      CProfiler::Leave();
    }
    CProfiler::Leave();
    CProfiler::Enter(kProfileCode, 4);
    Item(kProfileCode, 5, 30);
    CProfiler::Leave();
    CProfiler::EndStep();
    gNow += 100;
    CProfiler::RecordFrame();
    // Passes between frames, so it appears only in the distance from one frame start to the next.
    gNow += 1000;
  }
  Reply r = Profile();
  EXPECT_EQ(r.S32(), 2);
  EXPECT_FLOAT_EQ(r.F32(), 2 * 190 / 1000.0f);       // each frame: 10 + 80 + 100
  // The step is two script calls of 5 + 20 each and one of 30, which makes 80 a frame.
  EXPECT_FLOAT_EQ(r.F32(), 2 * 80 / 1000.0f);        // the game step
  EXPECT_FLOAT_EQ(r.F32(), (190 + 1000) / 1000.0f);  // between the two frame starts
  int32_t n = r.S32();
  ASSERT_EQ(n, 7);
  std::vector<Node> nodes = readNodes(r, n);
  // root, step, event 3, script 5 under 3, built-in 7, event 4, script 5 under 4
  EXPECT_EQ(nodes[1].id, 600021u);
  // Totals cover both frames and include the time of callees: the step has 2 * 80 = 160, and
  // script 5 under event 3 has 4 calls * 25 = 100.
  EXPECT_EQ(nodes[1].calls, 2u);
  EXPECT_EQ(nodes[1].total, 160u);
  // Code ids are sent with 100000 added, while a built-in such as 7 keeps its plain number.
  EXPECT_EQ(nodes[2].id, 100003u);
  EXPECT_EQ(nodes[3].id, 100005u);
  EXPECT_EQ(nodes[3].calls, 4u);
  EXPECT_EQ(nodes[3].total, 100u);
  EXPECT_EQ(nodes[4].id, 7u);
  EXPECT_EQ(nodes[4].calls, 4u);
  EXPECT_EQ(nodes[4].total, 80u);
  EXPECT_EQ(nodes[5].id, 100004u);
  // The same script has a second node here, because nodes are kept by caller.
  EXPECT_EQ(nodes[6].id, 100005u);
  EXPECT_EQ(nodes[6].calls, 2u);
  EXPECT_EQ(nodes[2].firstChild, 3);
  EXPECT_EQ(nodes[2].nextSibling, 5);
  EXPECT_EQ(nodes[0].firstChild, 1);
  EXPECT_EQ(r.U32(), 1u);
  // Two samples: frame time, step time, node count, then per node {id, frame total, links}.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(r.S32(), 190);
    EXPECT_EQ(r.S32(), 80);
    EXPECT_EQ(r.S32(), 7);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(r.U32(), nodes[static_cast<size_t>(i)].id);
      // Both frames did the same work, so each sample holds half the total.
      EXPECT_EQ(r.U32(), nodes[static_cast<size_t>(i)].total / 2);
      // Two links share one word, sibling high and child low: node 2 gives 5 << 16 | 3 =
      // 0x00050003. The mask keeps a negative child link out of the sibling's half.
      EXPECT_EQ(r.U32(), static_cast<uint32_t>(nodes[static_cast<size_t>(i)].nextSibling) << 16 |
                             (static_cast<uint32_t>(nodes[static_cast<size_t>(i)].firstChild) & 0xFFFFu));
    }
  }
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST_F(ProfilerTest, PausedOrDisabledFramesAreNotRecorded) {
  CProfiler::SetPaused(true);
  CProfiler::BeginFrame();
  EXPECT_FALSE(ProfilerActive());
  // No frame was begun while paused, so there is nothing to record and the call must do nothing.
  CProfiler::RecordFrame();
  CProfiler::SetPaused(false);
  CProfiler::SetEnabled(false);
  CProfiler::BeginFrame();
  CProfiler::RecordFrame();
  EXPECT_EQ(Profile().S32(), 0);
  CProfiler::SetEnabled(true);
  CProfiler::BeginFrame();
  CProfiler::RecordFrame();
  // Only the last frame counts; the paused and the disabled one left no trace.
  EXPECT_EQ(Profile().S32(), 1);
}

}  // namespace

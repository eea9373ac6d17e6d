// While a debugger profiles, a code run and each built-in it calls are items of the frame's call tree,
// and so are the runner's timed sections around them.
#include "engine/code/Code_Function.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/core/Profiler/Profiler_Section.h"
#include "app/debugger/DebuggerTestSupport.h"
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using namespace treeexectest;

using Profiling = TreeExecTest;

TEST_F(Profiling, CodeRunsAndBuiltInCallsNestUnderTheirSection) {
  int32_t print = -1;
  ASSERT_TRUE(Code_Function_Resolve("print", &print));
  CProfiler::Init();
  CProfiler::SetEnabled(true);
  CProfiler::BeginFrame();
  {
    ProfilerSection section(kSectionRoomDraw);
    EXPECT_EQ(Run("print(1); print(2)"), "1\n2\n");
  }
  CProfiler::RecordFrame();
  DebugWriter out;
  CProfiler::WriteToBuffer(&out);
  debuggertest::Reply r(out.bytes);
  EXPECT_EQ(r.S32(), 1);  // one frame
  r.F32(), r.F32(), r.F32();
  ASSERT_EQ(r.S32(), 4);  // root, the section, the code run, the built-in
  uint32_t ids[4], calls[4];
  int32_t firstChild[4];
  for (int i = 0; i < 4; ++i) {
    ids[i] = r.U32(), calls[i] = r.U32();
    r.U32();
    firstChild[i] = r.S32();
    r.S32();
  }
  EXPECT_EQ(ids[1], 600000u + kSectionRoomDraw);
  EXPECT_EQ(ids[2], 100000u + 0x0FFFFFFFu);  // kind 1; code made from text has the index -1
  EXPECT_EQ(ids[3], static_cast<uint32_t>(print));
  EXPECT_EQ(calls[3], 2u);
  EXPECT_EQ(firstChild[0], 1);
  EXPECT_EQ(firstChild[1], 2);
  EXPECT_EQ(firstChild[2], 3);
  CProfiler::Shutdown();
}

}  // namespace

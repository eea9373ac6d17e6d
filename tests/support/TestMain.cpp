// Test entry: every test must leave the tracking allocator's totals where it found them.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/input/Gamepad_Class.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

class MemoryTotalsListener : public testing::EmptyTestEventListener {
  int64_t m_bytes = 0;
  int64_t m_blocks = 0;
  void OnTestStart(const testing::TestInfo&) override {
    m_bytes = MemoryManager::TotalBytes();
    m_blocks = MemoryManager::TotalBlocks();
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (info.result()->Skipped()) return;
    Error_FreeState();  // the last error text is kept on purpose between reports
    Loader_FreeResources();  // a loaded game's tables live until the next load or shut-down
    Code_Function_Clear();   // loading a header registers every built-in family
    Gamepad_Shutdown();      // and the gamepad family makes its pads
    long long bytes = MemoryManager::TotalBytes() - m_bytes;
    long long blocks = MemoryManager::TotalBlocks() - m_blocks;
    if (bytes || blocks) {
      std::fprintf(stderr, "LEAK: %s.%s changed the tracked totals by %lld bytes in %lld blocks\n",
                   info.test_suite_name(), info.name(), bytes, blocks);
      leaked = true;
    }
  }

 public:
  bool leaked = false;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Dialogs_SetHeadless(true);
  Runner_InstallHooks();  // what start-up installs for the lower layers, tests need as well
  auto* totals = new MemoryTotalsListener;
  testing::UnitTest::GetInstance()->listeners().Append(totals);
  int rc = RUN_ALL_TESTS();
  return rc != 0 || totals->leaked ? 1 : 0;
}

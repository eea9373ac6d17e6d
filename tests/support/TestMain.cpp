// Test entry shared by the libraries from the core up: every test must leave the tracking allocator's totals
// where it found them.
#include "support/TestMain.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Takes both totals as a test starts and compares them at its end, after the freeKept functions
// have run; a difference fails no test but sets leaked, which TestMain_Run turns into exit code 1.
class MemoryTotalsListener : public testing::EmptyTestEventListener {
  int64_t m_bytes = 0;
  int64_t m_blocks = 0;
  const STestHooks& m_hooks;
  void OnTestStart(const testing::TestInfo&) override {
    m_bytes = MemoryManager::TotalBytes();
    m_blocks = MemoryManager::TotalBlocks();
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (info.result()->Skipped()) return;
    // Freed before the totals are read, or state kept on purpose would count as a leak; entries
    // that no library filled in are null.
    for (void (*freeKept)() : m_hooks.freeKept)
      if (freeKept) freeKept();
    long long bytes = MemoryManager::TotalBytes() - m_bytes;
    long long blocks = MemoryManager::TotalBlocks() - m_blocks;
    if (bytes || blocks) {
      std::fprintf(stderr, "LEAK: %s.%s changed the tracked totals by %lld bytes in %lld blocks\n",
                   info.test_suite_name(), info.name(), bytes, blocks);
      leaked = true;
    }
  }

 public:
  explicit MemoryTotalsListener(const STestHooks& hooks) : m_hooks(hooks) {}
  bool leaked = false;
};

// The program's hooks: the installed tables point into them.
struct SInstalledHooks {
  void (*install)(STestHooks* hooks) = nullptr;
  STestHooks hooks;
};
SInstalledHooks& installed() {
  static SInstalledHooks s;
  return s;
}

}  // namespace

// Runs the same install function over the same STestHooks, so the tables keep their addresses;
// before TestMain_Run has set install it does nothing.
void TestMain_InstallHooks() {
  if (installed().install) installed().install(&installed().hooks);
}

int TestMain_Run(int argc, char** argv, void (*install)(STestHooks* hooks)) {
  testing::InitGoogleTest(&argc, argv);
  Dialogs_SetHeadless(true);
  installed().install = install;
  TestMain_InstallHooks();
  // The listener list takes ownership of what is appended, so totals is not deleted here and is
  // still alive when leaked is read.
  auto* totals = new MemoryTotalsListener(installed().hooks);
  testing::UnitTest::GetInstance()->listeners().Append(totals);
  int rc = RUN_ALL_TESTS();
  return rc != 0 || totals->leaked ? 1 : 0;
}

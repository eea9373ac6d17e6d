// CThread and CMutex.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstring>

#include "engine/core/Base/Thread.h"

namespace {

// Polls until the condition holds or about five seconds have passed; true when it held.
template <typename Pred>
bool waitFor(Pred pred) {
  for (int i = 0; i < 5000; ++i) {
    if (pred()) return true;
    CThread::Sleep(1);
  }
  // One last check catches a condition that came true during the final sleep.
  return pred();
}

// Shared by a test and its worker: the test sets open, the worker sets the rest. The fields are
// atomic because both threads touch them without a lock, and a Gate has to outlive the thread that
// uses it.
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> sawRunning{false};
  std::atomic<void*> sawArgument{nullptr};
};

int gatedThread(CThread* self) {
  Gate* g = static_cast<Gate*>(self->GetArgument());
  // Stored before entered, so a thread that sees entered also sees the argument.
  g->sawArgument = g;
  g->entered = true;
  while (!g->open) CThread::Sleep(1);
  g->sawRunning = self->IsRunning();
  return 42;
}

TEST(Threads, RunningFlagHoldsUntilTheFunctionReturns) {
  CThread t;
  EXPECT_FALSE(t.IsRunning());
  EXPECT_FALSE(t.IsQuitting());
  EXPECT_EQ(t.GetArgument(), nullptr);
  EXPECT_STREQ(t.GetTermMutex().GetName(), "TermMutex");

  Gate g;
  ASSERT_TRUE(t.Start(gatedThread, &g));
  // Holds even if the worker has not been scheduled yet: the gate is still closed, so the function
  // cannot have returned.
  EXPECT_TRUE(t.IsRunning());
  EXPECT_EQ(t.GetArgument(), &g);
  ASSERT_TRUE(waitFor([&] { return g.entered.load(); }));
  EXPECT_TRUE(t.IsRunning());
  g.open = true;
  EXPECT_TRUE(waitFor([&] { return !t.IsRunning(); }));  // seen without joining
  t.Join();
  EXPECT_TRUE(g.sawRunning);
  EXPECT_EQ(g.sawArgument.load(), &g);
  EXPECT_EQ(t.GetExitCode(), 42);
  EXPECT_EQ(t.GetLastError(), 0);
  t.Join();  // a second join does nothing
}

TEST(Threads, StartRefusesWhileRunningAndRestartsAfterReturn) {
  CThread t;
  Gate first;
  ASSERT_TRUE(t.Start(gatedThread, &first));
  Gate second;
  // The first gate is still closed, so the first thread is certainly running; the refused call
  // must also leave its argument in place.
  EXPECT_FALSE(t.Start(gatedThread, &second));
  EXPECT_EQ(t.GetArgument(), &first);
  first.open = true;
  ASSERT_TRUE(waitFor([&] { return !t.IsRunning(); }));
  // Opened before the start, as nothing opens it later and Join would otherwise wait forever.
  second.open = true;
  ASSERT_TRUE(t.Start(gatedThread, &second));  // the finished thread is joined first
  t.Join();
  EXPECT_TRUE(second.entered);
  EXPECT_FALSE(t.IsRunning());
}

int loopUntilQuit(CThread* self) {
  auto* rounds = static_cast<std::atomic<int>*>(self->GetArgument());
  while (!self->IsQuitting()) {
    ++*rounds;
    CThread::Sleep(1);
  }
  return 7;
}

TEST(Threads, QuitFlagStopsTheWorkerAndJoinWaitsForIt) {
  std::atomic<int> rounds{0};
  CThread t;
  ASSERT_TRUE(t.Start(loopUntilQuit, &rounds));
  // At least one round must pass, so the quit flag reaches a loop already turning.
  ASSERT_TRUE(waitFor([&] { return rounds.load() > 0; }));
  EXPECT_TRUE(t.IsRunning());
  t.SetQuit(true);
  t.Join();
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.GetExitCode(), 7);
  int after = rounds.load();
  // A worker still alive would add several rounds in this time and move the counter.
  CThread::Sleep(5);
  EXPECT_EQ(rounds.load(), after);
}

TEST(Threads, DestroyingAStartedThreadStopsAndJoinsIt) {
  std::atomic<int> rounds{0};
  {
    // The test neither sets the quit flag nor joins, so the end of this scope has to do both;
    // rounds lives outside it and outlasts the thread.
    CThread t;
    ASSERT_TRUE(t.Start(loopUntilQuit, &rounds));
    ASSERT_TRUE(waitFor([&] { return rounds.load() > 0; }));
  }
  int after = rounds.load();
  CThread::Sleep(5);
  EXPECT_EQ(rounds.load(), after);
}

TEST(Threads, FailedStartKeepsTheErrorAndClearsRunning) {
  // Default attributes whose stack cannot be mapped make thread creation fail.
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  pthread_attr_t huge;
  pthread_attr_init(&huge);
  // 2^60 bytes is more than a process can map. The second call changes the default for the whole
  // process and runs only if the size was accepted.
  bool set = pthread_attr_setstacksize(&huge, size_t{1} << 60) == 0 && pthread_setattr_default_np(&huge) == 0;
  pthread_attr_destroy(&huge);
  if (!set) {
    pthread_attr_destroy(&saved);
    GTEST_SKIP() << "the default thread attributes cannot be changed here";
  }
  CThread t;
  Gate g;
  // Open from the start, so that if creation succeeds after all, the thread ends and the Join
  // below returns.
  g.open = true;
  bool started = t.Start(gatedThread, &g);
  // Restored before any expectation, since later threads in the process would inherit the huge
  // stack size.
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&saved);
  if (started) t.Join();
  EXPECT_FALSE(started);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_NE(t.GetLastError(), 0);
  EXPECT_FALSE(g.entered);

  ASSERT_TRUE(t.Start(gatedThread, &g));  // defaults restored: creation works again
  t.Join();
  EXPECT_TRUE(g.entered);
}

struct LockProbe {
  CMutex* mutex;
  std::atomic<bool> waiting{false};
  std::atomic<bool> acquired{false};
  std::atomic<bool> released{false};
  std::atomic<bool> releasedBeforeAcquire{false};
  std::atomic<bool> lockResult{false};
};

int takeTheLock(CThread* self) {
  auto* p = static_cast<LockProbe*>(self->GetArgument());
  // Set before Lock because Lock blocks: it tells the test that the attempt is imminent, not that
  // it has begun, hence the test's extra sleep.
  p->waiting = true;
  p->lockResult = p->mutex->Lock();
  // Read while holding the mutex. The test sets released before it unlocks, so false here would
  // mean the lock was granted while the test still held it.
  p->releasedBeforeAcquire = p->released.load();
  p->acquired = true;
  p->mutex->Unlock();
  return 0;
}

TEST(Threads, MutexBlocksAnotherThreadUntilUnlocked) {
  CMutex m("comsksccallbacks");
  EXPECT_STREQ(m.GetName(), "comsksccallbacks");
  LockProbe p;
  p.mutex = &m;
  ASSERT_TRUE(m.Lock());
  CThread t;
  ASSERT_TRUE(t.Start(takeTheLock, &p));
  ASSERT_TRUE(waitFor([&] { return p.waiting.load(); }));
  CThread::Sleep(20);
  EXPECT_FALSE(p.acquired);
  // Must precede Unlock; in the other order the worker could get the mutex and read false although
  // the lock worked.
  p.released = true;
  m.Unlock();
  t.Join();
  EXPECT_TRUE(p.acquired);
  EXPECT_TRUE(p.lockResult);
  EXPECT_TRUE(p.releasedBeforeAcquire);
  ASSERT_TRUE(m.Lock());  // free again
  m.Unlock();
}

TEST(Threads, MutexNameIsCopiedAndCut) {
  char name[100];
  std::memset(name, 'x', sizeof name - 1);
  name[sizeof name - 1] = '\0';
  CMutex m(name);
  // Changes the caller's buffer after construction: a mutex that kept only the pointer would now
  // show 'y'.
  name[0] = 'y';
  EXPECT_EQ(std::strlen(m.GetName()), static_cast<size_t>(CMutex::kNameSize - 1));
  EXPECT_EQ(m.GetName()[0], 'x');
  CMutex unnamed(nullptr);
  EXPECT_STREQ(unnamed.GetName(), "");
}

}  // namespace

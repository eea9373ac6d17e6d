// Worker threads and named locks.
// CThread starts a worker over a platform thread, lets its owner ask it to stop (the quit flag) and see
// that its function has returned (the running flag), and waits for it. CMutex is the named lock that
// guards whatever a worker or a callback shares with the main thread.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class CMutex {
 public:
  // The name only identifies the lock (it is copied, cut to kNameSize - 1 characters).
  explicit CMutex(const char* name);
  ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Waits until the lock is free and takes it; true once held.
  bool Lock();
  // Releases the lock; only the thread that holds it may call this.
  void Unlock();
  const char* GetName() const { return m_name; }

  static constexpr int kNameSize = 64;

 private:
  std::mutex m_lock;
  char m_name[kNameSize];
};

class CThread {
 public:
  // The thread function receives its thread object (whose argument it reads) and returns the exit code.
  using ThreadFunction = int (*)(CThread* thread);

  CThread();
  // Sets the quit flag and waits for a started thread that was not joined, so the worker never outlives
  // the object it reads.
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts function(this) on a new thread with default attributes; the running flag is set before.
  // On failure the platform's error code is kept, the running flag cleared and false returned. A thread
  // still running from an earlier Start makes it return false; one that has returned is joined first.
  bool Start(ThreadFunction function, void* argument);
  // Waits without time limit for the started thread to end; nothing when none was started.
  void Join();
  // The calling thread sleeps for the given milliseconds (nothing for 0 or less).
  static void Sleep(int milliseconds);
  // The platform entry of every worker: runs the function, then clears the running flag.
  static void* ThreadProc(void* param);

  void* GetArgument() const { return m_argument; }
  ThreadFunction GetFunction() const { return m_function; }
  // The platform's error code of the last failed Start (0 when none failed).
  int GetLastError() const { return m_lastError; }
  // The exit code the function returned (0 until it has returned).
  int GetExitCode() const { return m_exitCode.load(std::memory_order_acquire); }

  // Set by the owner; the thread function polls it and returns when it is set.
  void SetQuit(bool quit) { m_quit.store(quit ? 1 : 0, std::memory_order_release); }
  bool IsQuitting() const { return m_quit.load(std::memory_order_acquire) != 0; }
  // True from Start until the thread function has returned.
  bool IsRunning() const { return m_running.load(std::memory_order_acquire) != 0; }
  CMutex& GetTermMutex() { return m_termMutex; }

 private:
  pthread_t m_handle{};
  bool m_hasHandle = false;
  int m_lastError = 0;
  std::atomic<uint8_t> m_quit{0};
  std::atomic<uint8_t> m_running{0};
  std::atomic<int> m_exitCode{0};
  void* m_argument = nullptr;
  ThreadFunction m_function = nullptr;
  CMutex m_termMutex{"TermMutex"};
};

// Worker threads over POSIX threads; named locks over std::mutex.
#include "engine/core/Base/Thread.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

CMutex::CMutex(const char* name) {
  m_name[0] = '\0';
  if (name) {
    std::strncpy(m_name, name, kNameSize - 1);
    // strncpy writes no terminator when the name fills the space it was given.
    m_name[kNameSize - 1] = '\0';
  }
}

CMutex::~CMutex() = default;

bool CMutex::Lock() {
  try {
    m_lock.lock();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CMutex::Unlock() { m_lock.unlock(); }

CThread::CThread() = default;

CThread::~CThread() {
  if (!m_hasHandle) return;
  SetQuit(true);
  Join();
}

bool CThread::Start(ThreadFunction function, void* argument) {
  if (m_hasHandle) {
    if (IsRunning()) return false;
    // The earlier function has returned but its thread still needs joining before m_handle is
    // overwritten.
    Join();
  }
  m_argument = argument;
  m_function = function;
  m_exitCode.store(0, std::memory_order_relaxed);
  // Set before the thread exists: stored afterwards, it could overwrite the 0 of a worker that had
  // already finished and leave IsRunning true for good.
  m_running.store(1, std::memory_order_release);
  int rc = pthread_create(&m_handle, nullptr, &CThread::ThreadProc, this);
  if (rc != 0) {
    m_lastError = rc;
    m_running.store(0, std::memory_order_release);
    return false;
  }
  m_hasHandle = true;
  return true;
}

void CThread::Join() {
  if (!m_hasHandle) return;
  pthread_join(m_handle, nullptr);
  // A handle may be joined only once, so clearing this makes a second Join, or the destructor
  // after a Join, do nothing.
  m_hasHandle = false;
}

void CThread::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void* CThread::ThreadProc(void* param) {
  CThread* self = static_cast<CThread*>(param);
  int result = self->m_function ? self->m_function(self) : 0;
  // Stored before the running flag is cleared, so an owner that sees IsRunning false also reads
  // the final exit code.
  self->m_exitCode.store(result, std::memory_order_release);
  // The owner may reuse or destroy the object once the flag is clear: touch nothing after it.
  self->m_running.store(0, std::memory_order_release);
  return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

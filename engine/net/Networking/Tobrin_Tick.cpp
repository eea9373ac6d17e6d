/*
 * Drives the platform layer and the achievement cache each tick, turns an operating-system pause
 * into a flag that lasts one tick, and runs queued script callbacks. All of it shares one state
 * object with the pause flags, the queue index and the callback lock. A raised pause is only noted
 * until Tobrin_Tick publishes it. Callbacks lie flat in a queue as script index, argument count
 * and arguments, which Tobrin_ProcessScriptCallbacks unpacks under the lock.
 */
#include "engine/net/Networking/Tobrin_Tick.h"

#include <memory>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Thread.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/net/IAP/IAP.h"
#include "engine/net/Networking/AchievementCache.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/code/Script.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/System/Platform.h"

namespace {

struct TickState {
  bool pauseRaised = false;
  bool pauseVisible = false;
  int32_t callbackQueue = -1;
  std::unique_ptr<CMutex> callbackLock;
};

// Built on the first call, so it does not depend on the order in which static objects are set up.
TickState& tick() {
  static TickState s;
  return s;
}

void debugLine(const char* text) {
  if (DebugConsole) DebugConsole->Output("%s", text);
}

// The next value of the queue, moved out (the caller frees it).
SValue take(int32_t queue) {
  SValue v{};
  DS_QueueDequeue(queue, &v);
  return v;
}

}  // namespace

void Tobrin_CreateCallbackLock() {
  if (!tick().callbackLock) tick().callbackLock = std::make_unique<CMutex>("comsksccallbacks");
}

void Tobrin_Tick() {
  Platform_Tick();
  AchievementCache_Process();
  Tobrin_UpdatePauseEvent();
}

void Tobrin_Shutdown() {
  AchievementCache_Save();
  IAP_Reset();
  Platform_Shutdown();
}

void Tobrin_RaiseOSPauseEvent() {
  debugLine("OS has raised a pause event\n");
  tick().pauseRaised = true;
}

// A pause raised before tick 1 is visible from tick 1 until tick 2 hides it; if it is raised again
// in between, it stays visible for another tick.
void Tobrin_UpdatePauseEvent() {
  TickState& s = tick();
  if (s.pauseRaised) {
    debugLine("Pause event has been registered for this frame\n");
    s.pauseVisible = true;
    s.pauseRaised = false;
  } else if (s.pauseVisible) {
    debugLine("Pause event has been unregistered\n");
    s.pauseVisible = false;
  }
}

bool Tobrin_OSPaused() { return tick().pauseVisible; }

void Tobrin_ResetPause() {
  tick().pauseRaised = false;
  tick().pauseVisible = false;
}

void Tobrin_SetScriptCallbackQueue(int32_t queue) { tick().callbackQueue = queue; }

// The entries 12, 2, "a", 5 run script 12 with the arguments "a" and 5.
void Tobrin_ProcessScriptCallbacks() {
  Tobrin_CreateCallbackLock();
  CMutex& lock = *tick().callbackLock;
  lock.Lock();
  int32_t queue = tick().callbackQueue;
  // A callback may add callbacks, or destroy the queue: its size is asked again before every entry.
  while (queue != -1 && DS_QueueSize(queue) > 0) {
    SValue head = take(queue);
    bool isIndex = Value_Kind(&head) == KIND_REAL && head.value.real >= 0;
    int32_t script = isIndex ? Convert_RealToInt32(head.value.real) : -1;
    Value_Free(&head);
    // An entry that is no script index is dropped alone, and the next entry is tried as the start
    // of a callback.
    if (!isIndex) continue;
    SValue count = take(queue);
    int32_t n = Value_Kind(&count) == KIND_REAL ? Convert_RealToInt32(count.value.real) : 0;
    Value_Free(&count);
    std::vector<SValue> args;
    // A count larger than what is left passes only the arguments that are there; a count that is
    // not a number passes none.
    for (int32_t i = 0; i < n && DS_QueueSize(queue) > 0; ++i) args.push_back(take(queue));
    SArgumentList list{static_cast<int32_t>(args.size()), args.data()};
    SValue result{};
    // Released while the script runs, so that code taking this lock to add callbacks is not
    // blocked by it. The arguments have already left the queue and belong to this call.
    lock.Unlock();
    Script_Execute(script, nullptr, nullptr, list.count, &result, &list);
    lock.Lock();
    // The error is shown and cleared here so that the remaining callbacks still run.
    if (Error_Flag()) {
      Error_ShowRuntime(Error_LastText(), false);
      Error_ClearFlag();
    }
    Value_Free(&result);
    for (SValue& a : args) Value_Free(&a);
    // The script may have set another queue, or -1 to end the loop.
    queue = tick().callbackQueue;
  }
  lock.Unlock();
}

// The frame's pump of the request list: the platform services' queued events first, then each active
// record's work, progress and completion, each raising its asynchronous event.
#include "engine/run/FrameLoop/Run_AsyncPump.h"

#include "engine/net/IAP/IAP.h"
#include "engine/net/Networking/Tobrin_Tick.h"
#include "engine/core/Async/Async.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/Async/Async_Pump.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Hooks.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

// Raises the event a callback returned (60 and up), then destroys the map it left in async_load, unless
// the event already destroyed it; async_load ends at -1.
void raiseAndClear(int32_t eventNumber) {
  int32_t load = Async_GetLoad();
  uint64_t made = load >= 0 ? DS_MapSerial(load) : 0;
  if (eventNumber >= ASYNC_EVENT_FIRST) {
    Dispatch_AsyncEvent(eventNumber);
    if (AsyncEventObserver observer = Async_Observer()) observer(eventNumber, load);
  }
  if (made && DS_MapSerial(load) == made) DS_MapDestroy(load);
  Async_SetLoad(-1);
}

void complete(HTTP_REQ_CONTEXT* request) {
  Async_SetLoad(-1);
  int32_t eventNumber = request->onResult ? request->onResult(request, request->target, Async_LoadSlot()) : 0;
  raiseAndClear(eventNumber);
  if (request->onCleanup) request->onCleanup(request);
  delete request;
}

}  // namespace

void Async_ProcessRequests() {
  IAP_ProcessEvents();
  if (Run_Hooks().pushEvents) Run_Hooks().pushEvents();
  Tobrin_ProcessScriptCallbacks();
  LoadSave_PollHttpThreads();
  Async_SetPumping(true);
  HTTP_REQ_CONTEXT* r = Async_RequestList();
  while (r) {
    if (!r->active || Async_MadeThisRun(r)) {
      r = r->next;
      continue;
    }
    if (r->onProcess) r->onProcess(r);
    int32_t state = r->state.load();
    if (state == ASYNC_STATE_HEADERS && r->onResult) {
      Async_SetLoad(-1);
      raiseAndClear(LoadSave_HttpProgressResult(r, r->target, Async_LoadSlot()));
      // The event may have removed the record: walk again from the head.
      if (!Async_InList(r)) {
        r = Async_RequestList();
        continue;
      }
    } else if (state == ASYNC_STATE_DONE) {
      Async_Unlink(r);
      complete(r);
      r = Async_RequestList();
      continue;
    }
    r = r->next;
  }
  Async_SetPumping(false);
}

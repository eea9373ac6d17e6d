// What the frame's pump (Async_ProcessRequests, in the run loop) uses of the request list.
#pragma once
#include "engine/core/Async/Async.h"

// Whether a record is in the list.
bool Async_InList(const HTTP_REQ_CONTEXT* request);
// Takes a record out of the list; false when it was not in it.
bool Async_Unlink(HTTP_REQ_CONTEXT* request);
// Whether the record was made during the pump run under way (it then waits for the next run).
bool Async_MadeThisRun(const HTTP_REQ_CONTEXT* request);
// Starts a pump run (on) or ends it.
void Async_SetPumping(bool on);
// async_load's slot, which result callbacks fill.
int32_t* Async_LoadSlot();
// The observer told of each asynchronous event raised, or null.
AsyncEventObserver Async_Observer();

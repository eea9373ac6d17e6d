// What the request list shares with the HTTP transfers and the frame's pump.
#pragma once
#include "engine/core/Async/Async.h"

// Called by LoadSave_RemoveRequest for a record already unlinked from the list: when its transfer thread
// still runs, the transfer is told to stop and the poll deletes the record after the thread ends (true);
// false when no thread runs for it (the caller deletes it).
bool AsyncHttp_DetachRunning(HTTP_REQ_CONTEXT* request);
// Tells every running transfer to stop, joins the threads and deletes the records already unlinked.
void AsyncHttp_StopAll();

// What the frame's pump (Async_ProcessRequests) shares with the request list.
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
AsyncEventObserver Async_Observer();

// What the request list shares with the HTTP transfers.
#pragma once
#include "engine/core/Async/Async.h"

// Called by LoadSave_RemoveRequest for a record already unlinked from the list: when its transfer thread
// still runs, the transfer is told to stop and the poll deletes the record after the thread ends (true);
// false when no thread runs for it (the caller deletes it).
bool AsyncHttp_DetachRunning(HTTP_REQ_CONTEXT* request);
// Tells every running transfer to stop, joins the threads and deletes the records already unlinked.
void AsyncHttp_StopAll();

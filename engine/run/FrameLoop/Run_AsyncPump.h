// The frame's pump of the asynchronous request list.
#pragma once

// The pump, once per frame on the game thread: polls the transfer threads, then walks the list running
// per-frame work, raising progress events for arriving bodies and completing finished records (result,
// event, map cleanup, cleanup callback, delete). Records created while it runs wait for the next frame.
void Async_ProcessRequests();

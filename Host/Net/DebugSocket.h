#pragma once
// A TCP listener on the loopback address and its accepted connections, non-blocking, for the game's
// debugger server. Handles are plain integers; -1 is none.
#include <cstddef>
#include <cstdint>

// Listens on 127.0.0.1 at port (0 picks a free one); -1 on failure.
int HostDebug_Listen(uint16_t port);
// The port a listener is bound to; 0 on failure.
uint16_t HostDebug_Port(int listener);
// A waiting connection, or -1 when none waits.
int HostDebug_Accept(int listener);
// Bytes read (up to capacity); 0 when nothing is waiting; -1 when the peer closed or the read failed.
long HostDebug_Receive(int connection, void* buffer, size_t capacity);
// Sends all bytes, waiting up to timeoutMs for room; the bytes sent, or -1 on failure.
long HostDebug_Send(int connection, const void* bytes, size_t length, int timeoutMs);
void HostDebug_Close(int handle);
// Waits up to timeoutUs for any of the handles to become readable; true when one is.
bool HostDebug_Wait(const int* handles, int count, int timeoutUs);
// A blocking client connection to 127.0.0.1:port for tools and tests; -1 on failure.
int HostDebug_Connect(uint16_t port);

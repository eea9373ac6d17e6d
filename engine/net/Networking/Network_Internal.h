// What the networking files share: the log line helper, little-endian words, and the discarding of
// sockets and servers that a walk may still be using.
#pragma once
#include <cstdint>

class tbSocket;
class tbServer;

// A line on the normal log console.
void Network_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The little-endian u32 at offset.
inline uint32_t Network_ReadWord(const uint8_t* bytes, int32_t offset) {
  const uint8_t* p = bytes + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Closes and deletes a socket, or only closes and marks it while a walk guard lives (freed at its end).
void Network_DiscardSocket(tbSocket* socket);
// Stops and deletes a server, or only marks it while a walk guard lives.
void Network_DiscardServer(tbServer* server);

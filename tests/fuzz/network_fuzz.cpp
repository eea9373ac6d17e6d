// Feeds arbitrary bytes to the frame reader as a stream cut into reads of any sizes, as datagrams, and
// as a server's client from its handshake on: every event's payload must lie within what was received.
#include <cstddef>
#include <cstdint>

#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/net/Networking/Network.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

int64_t gReceived = 0;

double number(CDS_Map* map, const char* key) {
  SValue k{};
  Value_SetString(&k, key);
  MapEntry* e = map->Find(&k);
  Value_Free(&k);
  return e ? e->value.value.real : -1;
}

// A data event's buffer holds exactly its size, and no more than was fed so far.
void check(int32_t load) {
  CDS_Map* map = DS_MapAt(load);
  if (!map) __builtin_trap();
  if (number(map, "type") != 3) return;
  double size = number(map, "size");
  IBuffer* buffer = Buffer_Get(static_cast<int32_t>(number(map, "buffer")));
  if (!buffer || buffer->size != size || size > gReceived) __builtin_trap();
}

// Feeds the input to a socket in reads whose sizes come from the input's first bytes.
// A server's client stops being fed once the server has let it go.
void feed(tbSocket* socket, const uint8_t* data, size_t size, bool asClient, tbServer* server) {
  int32_t slot = socket->socketId;
  if (size < 2) return;
  uint8_t cuts[2] = {static_cast<uint8_t>(data[0] | 1), static_cast<uint8_t>(data[1] | 1)};
  data += 2;
  size -= 2;
  size_t at = 0;
  for (int i = 0; at < size; ++i) {
    size_t n = cuts[i & 1] * (1 + (i % 3));
    if (n > size - at) n = size - at;
    gReceived += static_cast<int64_t>(n);
    if (asClient && Network_SocketAt(slot) != socket) return;
    if (asClient)
      server->ProcessClientData(socket, data + at, static_cast<int32_t>(n));
    else
      socket->DispatchReceived(static_cast<int32_t>(n), data + at);
    at += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gReceived = 0;
  Network_SetEventObserver(check);
  {
    tbSocket stream(NETWORK_TCP);
    feed(&stream, data, size, false, nullptr);
    tbSocket datagram(NETWORK_UDP);
    feed(&datagram, data, size, false, nullptr);
    tbServer server;
    tbSocket* client = tbSocket::tbSocketAccepted(kHostNoSocket, NETWORK_TCP);
    client->state = CLIENT_GREETED;
    client->replyBuffer = new Buffer_Standard(64, BUFFER_GROW, 1);
    client->socketId = Network_AllocSocketSlot();
    Network_SetSlotSocket(client->socketId, client);
    feed(client, data, size, true, &server);
    Network_DestroyAll();
  }
  Network_FreeAsyncMap();
  Buffer_FreeAll();
  DS_FreeAll();
  return 0;
}

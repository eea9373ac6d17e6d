// The socket table of 64 slots, the per-frame poll, the networking events, the safe discarding of what a
// walk still uses, and the process-wide networking values (started flag, last error, event map).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/net/Networking/Network.h"
#include "engine/net/Networking/Network_Internal.h"
#include "engine/core/Async/Async.h"
#include "engine/world/Object/Event_Types.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// inUse is separate from the pointers because a slot is reserved by Network_AllocSocketSlot before
// its socket or server is stored.
struct NetworkSocketSlot {
  bool inUse;
  tbSocket* socket;
  tbServer* server;
};

NetworkSocketSlot gSlots[kNetworkSlotCount];
bool gWinsockStarted = false;
int32_t gLastError = 0;
int32_t gEventMap = -1;
// Kept beside the index to notice when the map was destroyed elsewhere and its index now leads to
// another map.
CDS_Map* gEventMapObject = nullptr;
NetworkEventObserver gObserver = nullptr;
// Walk guards alive, and what was discarded under them.
int32_t gWalkDepth = 0;
std::vector<tbSocket*> gDeadSockets;
std::vector<tbServer*> gDeadServers;

// The unsigned cast rejects negative ids with the same comparison: -1 becomes 4294967295, far
// above the slot count.
bool validId(int32_t id) { return static_cast<uint32_t>(id) < static_cast<uint32_t>(kNetworkSlotCount); }

// Each list is swapped out before its objects are deleted, because a destructor may add to the
// global lists. Servers go first, so the debugger clients they discard are freed in the same
// round, and the loop repeats until both lists stay empty.
void reap() {
  while (!gDeadServers.empty() || !gDeadSockets.empty()) {
    std::vector<tbServer*> servers;
    servers.swap(gDeadServers);
    for (tbServer* s : servers) delete s;  // its debugger clients may join the dead sockets
    std::vector<tbSocket*> sockets;
    sockets.swap(gDeadSockets);
    for (tbSocket* s : sockets) delete s;
  }
}

// Detaches a socket from the server that reads it, so no server keeps a deleted socket.
void detach(tbSocket* socket) {
  if (socket->server) socket->server->ForgetClient(socket);
}

// The caller fills the map first. Handlers see it as the async load map only while they run. The
// guard keeps a socket or server that a handler destroys in memory until the event is over.
void raiseEvent() {
  NetworkWalkGuard guard;
  Async_SetLoad(gEventMap);
  World_PerformListed(ev_other, 68);  // the networking event
  if (gObserver) gObserver(gEventMap);
  Async_SetLoad(-1);
}

// The ip and port of what a slot holds: its socket's, or its server's listening socket's.
const tbSocket* reportedSocket(int32_t id) {
  if (tbSocket* s = Network_SocketAt(id)) return s;
  if (tbServer* server = Network_ServerAt(id)) return server->listener;
  return nullptr;
}

}  // namespace

// Text beyond 4095 characters is cut. The finished line is passed through "%s" so that percent
// signs in it are not read as formats.
void Network_Log(const char* format, ...) {
  char line[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (LogConsole) LogConsole->Output("%s", line);
}

NetworkWalkGuard::NetworkWalkGuard() { ++gWalkDepth; }
// Guards nest, for example Network_Process around Poll around raiseEvent. Going from 2 to 1 frees
// nothing; only the outermost guard reaps.
NetworkWalkGuard::~NetworkWalkGuard() {
  if (--gWalkDepth == 0) {
    ++gWalkDepth;  // what is freed here must not start a second reap
    reap();
    --gWalkDepth;
  }
}

// With no guard alive the pointer is invalid on return. Under a guard the handles close at once
// but the object stays readable, and the destroyed flag keeps it from being listed, and so
// deleted, twice.
void Network_DiscardSocket(tbSocket* socket) {
  if (!socket) return;
  detach(socket);
  if (gWalkDepth == 0) {
    delete socket;
    return;
  }
  if (socket->destroyed) return;
  socket->destroyed = true;
  socket->Close();
  gDeadSockets.push_back(socket);
}

// Under a guard the server is not stopped yet, but the destroyed flag ends its poll loops and
// makes further polls return at once; its destructor stops it at the reap.
void Network_DiscardServer(tbServer* server) {
  if (!server) return;
  if (gWalkDepth == 0) {
    delete server;
    return;
  }
  if (server->destroyed) return;
  server->destroyed = true;
  gDeadServers.push_back(server);
}

// The previous observer is returned so that a caller can put it back.
NetworkEventObserver Network_SetEventObserver(NetworkEventObserver observer) {
  NetworkEventObserver previous = gObserver;
  gObserver = observer;
  return previous;
}

// Hands out the lowest free id, or -1 when the table is full. The slot is reserved with both
// pointers null, so lookups give null until one is set.
int32_t Network_AllocSocketSlot() {
  for (int32_t id = 0; id < kNetworkSlotCount; ++id) {
    if (gSlots[id].inUse) continue;
    gSlots[id] = {true, nullptr, nullptr};
    return id;
  }
  return -1;
}

tbSocket* Network_SocketAt(int32_t id) { return validId(id) && gSlots[id].inUse ? gSlots[id].socket : nullptr; }
tbServer* Network_ServerAt(int32_t id) { return validId(id) && gSlots[id].inUse ? gSlots[id].server : nullptr; }

void Network_SetSlotSocket(int32_t id, tbSocket* socket) {
  if (validId(id)) gSlots[id].socket = socket;
}

void Network_SetSlotServer(int32_t id, tbServer* server) {
  if (validId(id)) gSlots[id].server = server;
}

// Returns the freed id so that dropClient can still name it in the disconnect event, or -1 when no
// slot holds the socket. The socket must not be null: a slot that holds only a server has a null
// socket and would match.
int32_t Network_FreeSocketSlotOf(tbSocket* socket) {
  for (int32_t id = 0; id < kNetworkSlotCount; ++id) {
    if (!gSlots[id].inUse || gSlots[id].socket != socket) continue;
    NetworkSocketSlot slot = gSlots[id];
    // The slot is emptied before anything is discarded, so no lookup made during the discard can
    // find a dying object.
    gSlots[id] = {false, nullptr, nullptr};
    Network_DiscardSocket(slot.socket);
    Network_DiscardServer(slot.server);
    return id;
  }
  return -1;
}

void Network_DestroySocket(int32_t id) {
  if (!validId(id) || !gSlots[id].inUse) return;
  NetworkSocketSlot slot = gSlots[id];
  gSlots[id] = {false, nullptr, nullptr};
  Network_DiscardServer(slot.server);
  Network_DiscardSocket(slot.socket);
}

void Network_DestroyAll() {
  for (int32_t id = 0; id < kNetworkSlotCount; ++id) Network_DestroySocket(id);
}

// Forgets the pointers without closing or deleting anything; Network_DestroyAll is the call that
// frees them.
void Network_ResetTable() {
  for (NetworkSocketSlot& slot : gSlots) slot = {false, nullptr, nullptr};
}

// Serves only the servers and leaves plain sockets unread, which lets WaitForData call it while
// its own socket waits for bytes.
void Network_PollServers() {
  NetworkWalkGuard guard;
  for (int32_t id = 0; id < kNetworkSlotCount; ++id) {
    if (tbServer* server = Network_ServerAt(id)) server->Poll();
  }
}

// The frame's pass over the table. Handlers may free or fill slots on the way, so each slot is
// looked at afresh, and the guard keeps discarded objects readable.
void Network_Process() {
  NetworkWalkGuard guard;
  for (int32_t id = 0; id < kNetworkSlotCount; ++id) {
    if (!gSlots[id].inUse) continue;
    if (tbServer* server = gSlots[id].server) {
      server->Poll();
      continue;
    }
    tbSocket* s = gSlots[id].socket;
    // A server's clients are read by its poll, so their handshake is never taken for data.
    if (!s || s->server || s->destroyed) continue;
    if (s->type == NETWORK_UDP) {
      // The bound stops a steady stream of datagrams from holding up the frame. Empty datagrams,
      // with n at 0, are dispatched too; only a negative n ends the loop.
      for (int32_t i = 0; i < 1024 && !s->destroyed; ++i) {
        int32_t n = s->ReadDatagram();
        if (n < 0) break;
        s->DispatchReceived(n);
      }
      continue;
    }
    int32_t n = s->ReadAvailable();
    if (n > 0) s->DispatchReceived(n);
  }
}

// Reuses the map only if its index still leads to the same object; otherwise a new one is made.
// Clearing it keeps keys of an earlier event, such as "buffer", out of the next one.
void Network_ResetAsyncMap() {
  if (gEventMapObject && gEventMap >= 0 && DS_MapAt(gEventMap) == gEventMapObject) {
    gEventMapObject->Clear();
    return;
  }
  gEventMap = DS_MapCreate(8);
  gEventMapObject = DS_MapAt(gEventMap);
}

// The map is destroyed only if it is still ours, as the index may have passed to another map.
void Network_FreeAsyncMap() {
  if (gEventMapObject && gEventMap >= 0 && DS_MapAt(gEventMap) == gEventMapObject) DS_MapDestroy(gEventMap);
  gEventMap = -1;
  gEventMapObject = nullptr;
}

// Type 1 is a connect and 2 a disconnect; "id" is the server's id and "socket" the client's slot.
// dropClient frees the slot before calling this, so "ip" is empty for its disconnects.
void Network_SendConnectEvent(int32_t serverId, int32_t socketId, bool connected) {
  Network_ResetAsyncMap();
  const tbSocket* s = Network_SocketAt(socketId);
  gEventMapObject->AddKeyValue("type", connected ? 1 : 2, nullptr);
  gEventMapObject->AddKeyValue("id", serverId, nullptr);
  gEventMapObject->AddKeyValue("socket", socketId, nullptr);
  gEventMapObject->AddKeyValue("ip", 0, s ? s->ip : "");
  raiseEvent();
}

// Type 3 is data. When the slot holds a server, ip and port are those on its listener, where
// serveDatagrams stores the latest sender.
void Network_SendDataEvent(int32_t socketId, int32_t bufferIndex, int32_t size) {
  Network_ResetAsyncMap();
  const tbSocket* s = reportedSocket(socketId);
  gEventMapObject->AddKeyValue("type", 3, nullptr);
  gEventMapObject->AddKeyValue("id", socketId, nullptr);
  gEventMapObject->AddKeyValue("ip", 0, s ? s->ip : "");
  gEventMapObject->AddKeyValue("buffer", bufferIndex, nullptr);
  gEventMapObject->AddKeyValue("size", size, nullptr);
  gEventMapObject->AddKeyValue("port", s ? s->port : 0, nullptr);
  raiseEvent();
}

void Winsock_Init() {
  // The system's sockets need no start; the flag keeps the order the callers rely on.
  gWinsockStarted = true;
}

bool Winsock_Started() { return gWinsockStarted; }

// Errors without a line in this list are not logged.
void Winsock_ReportError() {
  const char* line = nullptr;
  switch (HostNet_LastError()) {
    case HostNetError::Interrupted: line = "Error (WSAEINTR): interrupted system call\r\n"; break;
    case HostNetError::BadHandle: line = "Error (WSAEBADF): bad file number\r\n"; break;
    case HostNetError::Access: line = "Error (WSAEACCES): permission denied\r\n"; break;
    case HostNetError::Fault: line = "Error (WSAEFAULT): bad address\r\n"; break;
    case HostNetError::Invalid: line = "Error (WSAEINVAL): invalid argument\r\n"; break;
    case HostNetError::TooManyFiles: line = "Error (WSAEMFILE): too many open files\r\n"; break;
    case HostNetError::WouldBlock: line = "Error (WSAEWOULDBLOCK): operation would block\r\n"; break;
    case HostNetError::InProgress: line = "Error (WSAEINPROGRESS): operation now in progress\r\n"; break;
    case HostNetError::Already: line = "Error (WSAEALREADY): operation already in progress\r\n"; break;
    case HostNetError::NotSocket: line = "Error (WSAENOTSOCK): socket operation on non-socket\r\n"; break;
    case HostNetError::DestinationRequired: line = "Error (WSAEDESTADDRREQ): destination address required\r\n"; break;
    case HostNetError::MessageSize: line = "Error (WSAEMSGSIZE): message too long\r\n"; break;
    case HostNetError::ProtocolType: line = "Error (WSAEPROTOTYPE): protocol wrong type for socket\r\n"; break;
    case HostNetError::NoProtocolOption: line = "Error (WSAENOPROTOOPT): bad protocol option\r\n"; break;
    case HostNetError::ProtocolNotSupported: line = "Error (WSAEPROTONOSUPPORT): protocol not suppported\r\n"; break;
    case HostNetError::OperationNotSupported: line = "Error (WSAEOPNOTSUPP): operation not supported on socket\r\n"; break;
    case HostNetError::TimedOut: line = "Error (WSAETIMEDOUT): Connection timed out.\r\n"; break;
    case HostNetError::ConnectionRefused: line = "Error (WSAECONNREFUSED): Connection refused.\r\n"; break;
    default: break;
  }
  if (line) Network_Log("%s", line);
}

int32_t Network_LastError() { return gLastError; }
void Network_SetLastError(int32_t code) { gLastError = code; }

// A null host fails without touching the last error. "localhost" and numeric IPv4 addresses need
// no lookup and leave it unchanged too; a lookup overwrites it, with 0 on success.
bool Socket_ResolveAddress(const char* host, HostAddress* out) {
  if (!host) return false;
  if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
  if (HostNet_ParseIPv4(host, out)) return true;
  gLastError = HostNet_Resolve(host, out);
  return gLastError == 0;
}

char* Socket_ResolveToText(const char* host) {
  HostAddress address{};
  if (!Socket_ResolveAddress(host, &address)) return nullptr;
  char text[64];
  if (!HostNet_AddressText(address, text, sizeof text)) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* out = static_cast<char*>(MEM_ALLOC(n));
  std::memcpy(out, text, n);
  return out;
}

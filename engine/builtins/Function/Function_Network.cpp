// The "Networking.." family: sockets and servers in the socket table, named by their slot (0 to 63),
// connecting, sending and name resolution. Nothing is received here: data, connections and
// disconnections arrive as networking events. Numbers are truncated toward zero.
#include <algorithm>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/net/Networking/Network.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Takes the real payload without looking at the argument's kind, so callers first run
// Code_Function_CheckArgs with an r at this position.
int32_t intArg(const SValue* args, int i) { return Convert_RealToInt32(args[i].value.real); }
void setReal(SValue& r, double x) { Value_SetReal(&r, x); }
void report(const char* message) { Error_ShowRuntime(message, false); }
// Starts the socket library on first need; once Winsock_Started holds, further calls do nothing.
// The calls that create a socket, connect, broadcast or resolve a name begin with it.
void startSockets() {
  if (!Winsock_Started()) Winsock_Init();
}

// What a send or a time-out acts on: the slot's socket, or its server's listening socket.
tbSocket* targetOf(int32_t id) {
  // The slot's own socket is tried first, and a server is looked up only when there is none.
  if (tbSocket* s = Network_SocketAt(id)) return s;
  if (tbServer* server = Network_ServerAt(id)) return server->listener;
  return nullptr;
}

// The bytes of a buffer argument and the size asked for, cut to the buffer's memory.
struct Bytes {
  // Points into the buffer's own memory and owns nothing, so it is good only while the buffer
  // lives and keeps that memory.
  const uint8_t* data;
  int32_t size;
};
// False, with out untouched, when the index names no buffer. The bytes start at the buffer's
// beginning, whatever has been read or written in it.
bool bufferBytes(const SValue* args, int bufferArg, int sizeArg, Bytes* out) {
  IBuffer* buffer = Buffer_Get(intArg(args, bufferArg));
  if (!buffer) return false;
  out->data = buffer->data;
  // For a buffer of 64 bytes, a size of 100 becomes 64 and a size of -5 becomes 0.
  out->size = std::clamp(intArg(args, sizeArg), 0, buffer->size);
  return true;
}

BUILTIN(F_NetworkCreateSocket) {
  // Set before anything can fail, so each early return below leaves -1 as the answer.
  setReal(result, -1);
  startSockets();
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  int32_t type = intArg(args, 0);
  if (type == NETWORK_BLUETOOTH) report("Error: Bluetooth not yet implemented");
  int32_t id = Network_AllocSocketSlot();
  if (id < 0) return;
  auto* s = new tbSocket(type);
  // From here the table holds the socket, and the script reaches it only through the slot number.
  Network_SetSlotSocket(id, s);
  s->socketId = id;
  s->AllocateBuffer(kSocketReceiveSize);
  // UDP can send without a connect call, so its handle has to be open from the start.
  if (type == NETWORK_UDP) s->OpenHandle();
  setReal(result, id);
}

BUILTIN(F_NetworkCreateServer) {
  setReal(result, -1);
  startSockets();
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  int32_t type = intArg(args, 0);
  int32_t clients = intArg(args, 2);
  // Tested before a slot is taken, so a refused count uses up no place in the table; the result
  // stays -1.
  if (clients > kServerMaxClients || clients < 1) return report("Illegal number of clients for server");
  if (type == NETWORK_BLUETOOTH) report("Error: Bluetooth not yet implemented");
  int32_t id = Network_AllocSocketSlot();
  if (id < 0) return;
  auto* server = new tbServer;
  Network_SetSlotServer(id, server);
  // A game's server is there for other machines: it listens on every IPv4 interface, as asked.
  if (server->Start(type, intArg(args, 1), clients, false, HostNet_AnyIPv4(0)) < 0) {
    // The server is already in the table, so a failed start is undone through the table, which
    // also frees the slot for the next create call.
    Network_DestroySocket(id);
    return;
  }
  server->SetSocketId(id);
  setReal(result, id);
}

// Shared body of both connect calls, with arguments slot, host and port. Only Network_SocketAt is
// asked, so a slot that holds a server gives -1 as an empty one does.
void connectWith(SValue& result, int32_t argc, SValue* args, bool handshake) {
  setReal(result, 0);
  startSockets();
  if (!Code_Function_CheckArgs(argc, args, "rsr")) return;
  tbSocket* s = Network_SocketAt(intArg(args, 0));
  // No socket to connect is a failure, never a success.
  if (!s) return setReal(result, -1);
  const char* host = args[1].value.text ? args[1].value.text : "";
  int32_t port = intArg(args, 2);
  setReal(result, handshake ? s->Connect(host, port) : s->ConnectRaw(host, port));
}

BUILTIN(F_NetworkConnect) {
  connectWith(result, argc, args, true);
}

BUILTIN(F_NetworkConnectRaw) {
  connectWith(result, argc, args, false);
}

// Shared body of the two stream sends, with arguments slot, buffer and size. An empty slot or an
// unknown buffer gives -1 without a report; framed chooses SendPacket over the plain Send.
void sendWith(SValue& result, int32_t argc, SValue* args, bool framed) {
  setReal(result, -1);
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  tbSocket* s = targetOf(intArg(args, 0));
  Bytes bytes{};
  if (!s || !bufferBytes(args, 1, 2, &bytes)) return;
  setReal(result, framed ? s->SendPacket(bytes.data, bytes.size) : s->Send(bytes.data, bytes.size));
}

BUILTIN(F_NetworkSendPacket) {
  sendWith(result, argc, args, true);
}

BUILTIN(F_NetworkSendRaw) {
  sendWith(result, argc, args, false);
}

// Arguments are slot, port, buffer and size. The buffer is checked before the slot, so a bad
// buffer is reported even when the slot is empty; an empty slot alone just gives 0.
BUILTIN(F_NetworkSendBroadcast) {
  setReal(result, 0);
  startSockets();
  if (!Code_Function_CheckArgs(argc, args, "rrrr")) return;
  Bytes bytes{};
  if (!bufferBytes(args, 2, 3, &bytes)) return report("Illegal Buffer ID");
  tbSocket* s = targetOf(intArg(args, 0));
  if (s) setReal(result, s->SendBroadcast(intArg(args, 1), bytes.data, bytes.size));
}

// Arguments are slot, host, port, buffer and size. Unlike the broadcast, a bad buffer is not
// reported and shows only as -1.
BUILTIN(F_NetworkSendUdp) {
  setReal(result, -1);
  if (!Code_Function_CheckArgs(argc, args, "rsrrr")) return;
  tbSocket* s = targetOf(intArg(args, 0));
  Bytes bytes{};
  if (!s || !bufferBytes(args, 3, 4, &bytes)) return;
  const char* host = args[1].value.text ? args[1].value.text : "";
  setReal(result, s->SendUDPPacket(host, intArg(args, 2), bytes.data, bytes.size));
}

BUILTIN(F_NetworkResolve) {
  startSockets();
  char* text = Code_Function_CheckArgs(argc, args, "s") ? Socket_ResolveToText(args[0].value.text) : nullptr;
  Value_SetString(&result, text ? text : "");
  // The resolved text belongs to this call and is released only after the result has been set from
  // it. On a failed argument check the pointer is null and the result is the empty string.
  MEM_FREE(text);
}

BUILTIN(F_NetworkReceivePacket) {
  setReal(result, 0);
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  if (!Buffer_Get(intArg(args, 1))) report("Illegal Buffer ID");
}

// Works for sockets and servers alike, since both live in the same slots. The result is -1 whether
// or not the slot held anything.
BUILTIN(F_NetworkDestroy) {
  setReal(result, -1);
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  Network_DestroySocket(intArg(args, 0));
}

BUILTIN(F_NetworkSetTimeout) {
  setReal(result, 0);
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  // For a server the two time-outs go to its listening socket. An empty slot leaves 0.
  if (tbSocket* s = targetOf(intArg(args, 0))) setReal(result, s->SetTimeouts(intArg(args, 1), intArg(args, 2)));
}

// Each count equals the length of the pattern its function hands to Code_Function_CheckArgs, such
// as 5 for "rsrrr"; change both together.
constexpr SBuiltInEntry kNetworkFunctions[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_receive_packet", F_NetworkReceivePacket, 3},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
};

}  // namespace

// The socket table is reset before the functions that use it become callable.
void InitNetworkingFunctions() {
  Network_ResetTable();
  Code_Function_RegisterTable(kNetworkFunctions);
}

// Servers: the socket sets, start and stop, the poll that accepts, greets, reads and drops clients, and
// the handshake and packet walk of a client's bytes.
#include <cstring>

#include "engine/core/Buffer/Buffer.h"
#include "engine/net/Networking/Network.h"
#include "engine/net/Networking/Network_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

// Pointers go into the first empty slot while handles stay packed at the front of their own array,
// so index i in one need not match index i in the other. Poll therefore finds a socket's handle by
// value. A handle already listed is not added twice.
int32_t CSocketSet::Add(tbSocket* socket) {
  for (tbSocket*& slot : sockets) {
    if (slot) continue;
    slot = socket;
    break;
  }
  for (int32_t i = 0; i < handleCount; ++i)
    if (handles[i] == socket->handle) return 0;
  if (handleCount < capacity) handles[handleCount++] = socket->handle;
  return 0;
}

// The handle is looked up through socket->handle, so this must run before CloseHandle resets that
// field; dropClient keeps this order.
void CSocketSet::Remove(tbSocket* socket) {
  for (tbSocket*& slot : sockets) {
    if (slot != socket) continue;
    slot = nullptr;
    break;
  }
  for (int32_t i = 0; i < handleCount; ++i) {
    if (handles[i] != socket->handle) continue;
    // Closes the gap so the handles stay contiguous for the wait: with five handles and i = 2, the
    // two after it move down one place.
    std::memmove(&handles[i], &handles[i + 1], sizeof(HostSocket) * static_cast<size_t>(handleCount - i - 1));
    --handleCount;
    break;
  }
}

void CSocketSet::Clear() {
  handleCount = 0;
  for (tbSocket*& slot : sockets) slot = nullptr;
}

tbServer::tbServer() : master(new CSocketSet), selectCopy(new CSocketSet) {
  if (!Winsock_Started()) Winsock_Init();
  receiveBuffer = static_cast<uint8_t*>(MEM_ALLOC(kServerReceiveSize));
  receiveSize = kServerReceiveSize;
}

tbServer::~tbServer() {
  Stop();
  delete master;
  delete selectCopy;
}

// Returns 0, -1 for a bad type or a handle that did not open, or the code from Bind or Listen. The
// listener field is set only after every step has worked; until then Poll returns at once, and the
// local socket is deleted on each failure path.
int32_t tbServer::Start(int32_t serverType, int32_t port, int32_t clients, bool debuggerServer, const HostAddress& where) {
  maxClients = clients;
  type = serverType;
  if (type != NETWORK_TCP && type != NETWORK_UDP) return -1;
  auto* s = new tbSocket(type);
  s->debugger = debuggerServer;
  s->CreateSocket();
  if (s->handle == kHostNoSocket) {
    Network_Log("Error: Can't open main server socket\n");
    delete s;
    return -1;
  }
  HostAddress address = where;
  HostNet_SetPort(&address, static_cast<uint16_t>(port));
  int32_t r = s->Bind(address);
  if (r != 0) {
    Network_Log("cannot bind port \n");
    delete s;
    return r;
  }
  if (type == NETWORK_TCP) {
    r = s->Listen(5);
    if (r != 0) {
      Network_Log("cannot listen on selected port\n");
      delete s;
      return r;
    }
  } else {
    // UDP has no accepted clients, so the listener itself goes through ProcessClientData and
    // carries the reply buffer that a TCP client gets in accept.
    s->replyBuffer = new Buffer_Standard(clientBufferSize, BUFFER_GROW, 1);
  }
  listener = s;
  master->Clear();
  selectCopy->Clear();
  master->Add(listener);
  return 0;
}

void tbServer::SetSocketId(int32_t id) {
  socketId = id;
  if (listener) listener->socketId = id;
}

void tbServer::Stop() {
  for (tbSocket* client : master->sockets) {
    if (!client || client == listener) continue;
    // Cleared before the discard: otherwise Network_DiscardSocket would call ForgetClient and
    // change the set this loop is walking.
    client->server = nullptr;
    // Debugger clients have no table slot to keep them; table clients keep slot and connection.
    if (client->debugger) Network_DiscardSocket(client);
  }
  master->Clear();
  selectCopy->Clear();
  delete listener;
  listener = nullptr;
  MEM_FREE(receiveBuffer);
  receiveBuffer = nullptr;
  receiveSize = 0;
}

// The owner test makes a second call harmless: once the server pointer is cleared, the count is
// not lowered again.
void tbServer::ForgetClient(tbSocket* client) {
  if (client->server != this) return;
  master->Remove(client);
  client->server = nullptr;
  --clientCount;
}

// Data and connect events raised in here can run code that polls the servers again, for example
// through WaitForData, and m_polling turns such a nested call into a no-op. The loop walks a copy
// of the set because accepting and dropping clients changes master.
void tbServer::Poll() {
  if (!listener || m_polling || destroyed) return;
  m_polling = true;
  // Keeps sockets and servers discarded by event handlers in memory until the guard ends, so the
  // destroyed flags tested below can still be read. Its destructor runs after m_polling is
  // written, the last access to this server.
  NetworkWalkGuard guard;
  *selectCopy = *master;
  bool ready[kSocketSetCapacity];
  int32_t n = HostNet_WaitReadable(selectCopy->handles, selectCopy->handleCount, 100, ready);
  for (int32_t k = 0; n > 0 && k < kSocketSetCapacity && !destroyed; ++k) {
    tbSocket* s = selectCopy->sockets[k];
    // An earlier turn of this loop may have dropped or discarded a socket that the copy still
    // lists.
    if (!s || s->destroyed || (s != listener && s->server != this)) continue;
    bool isReady = false;
    for (int32_t i = 0; i < selectCopy->handleCount; ++i)
      if (selectCopy->handles[i] == s->handle) isReady = ready[i];
    if (!isReady) continue;
    if (s == listener)
      type == NETWORK_TCP ? accept() : serveDatagrams();
    else
      serveClient(s);
  }
  m_polling = false;
}

// Takes one connection per poll. A client over the limit gets a short goodbye and is deleted;
// otherwise it gets a table slot, unless the server is a debugger server, and is sent the
// greeting.
void tbServer::accept() {
  HostSocket h = listener->Accept();
  if (h == kHostNoSocket) return;
  tbSocket* client = tbSocket::tbSocketAccepted(h, type);
  client->peer = listener->peer;
  HostNet_AddressText(client->peer, client->ip, sizeof client->ip);
  if (clientCount >= maxClients) {
    Network_Log("Client Refused: %s\n", client->ip);
    if (client->Send("KS:BYE", 6) < 6) Network_Log("send error\n");
    delete client;
    return;
  }
  int32_t slot = -1;
  if (listener->debugger) {
    client->debugger = true;
  } else {
    // With no free slot the client is deleted before it is counted or listed, so nothing has to be
    // undone.
    slot = Network_AllocSocketSlot();
    if (slot < 0) {
      delete client;
      return;
    }
    Network_SetSlotSocket(slot, client);
  }
  ++clientCount;
  master->Add(client);
  client->server = this;
  Network_Log("Client(%d) Connected: %s\n", slot, client->ip);
  // Makes ProcessClientData treat the client's next bytes as its handshake record rather than as
  // packets.
  client->state = CLIENT_GREETED;
  if (client->Send(kNetworkGreeting, sizeof kNetworkGreeting) < static_cast<int32_t>(sizeof kNetworkGreeting)) {
    master->Remove(client);
    client->server = nullptr;
    Network_Log("send error\n");
  }
  client->replyBuffer = new Buffer_Standard(clientBufferSize, BUFFER_GROW, 1);
  client->socketId = slot;
}

// Gathers what is waiting into the server's shared buffer, which grows by a fixed step when full
// and keeps its size for later clients. The bytes are valid only until the next read.
void tbServer::serveClient(tbSocket* client) {
  int32_t total = 0;
  int32_t last = 0;
  while (client->BytesAvailable() > 0) {
    if (total == receiveSize) {
      // A client that keeps sending is read on in the next poll, so the frame goes on.
      if (receiveSize >= kServerReadPerPoll) break;
      receiveBuffer = static_cast<uint8_t*>(MEM_RESIZE(receiveBuffer, static_cast<size_t>(receiveSize + kServerReceiveStep)));
      receiveSize += kServerReceiveStep;
    }
    last = client->Receive(receiveBuffer + total, receiveSize - total);
    if (last <= 0) break;
    total += last;
  }
  // A client reported readable with nothing to read has closed its end. BytesAvailable answers 1
  // on an error, so Receive is still called and its negative result leads here too. If the close
  // comes after some bytes, those are processed first.
  if (last < 0 || total == 0) {
    dropClient(client, false);
    return;
  }
  ProcessClientData(client, receiveBuffer, total);
}

void tbServer::serveDatagrams() {
  // Every waiting datagram, empty ones included, up to a bound per poll.
  for (int32_t i = 0; i < 1024 && !destroyed && listener; ++i) {
    HostAddress from{};
    int32_t n = HostNet_ReceiveFromNow(listener->handle, receiveBuffer, receiveSize, &from);
    if (n < 0) break;
    // The sender is kept on the listener because Network_SendDataEvent reads ip and port from
    // there; each datagram overwrites the one before.
    HostNet_AddressText(from, listener->ip, sizeof listener->ip);
    listener->port = HostNet_Port(from);
    ProcessClientData(listener, receiveBuffer, n);
  }
}

// A refused client failed the handshake, so no connect event was raised for it and no disconnect
// event or log line follows.
void tbServer::dropClient(tbSocket* client, bool refused) {
  if (!refused) Network_Log("Client(%d) Disconnected: %s\n", client->socketId, client->ip);
  --clientCount;
  master->Remove(client);
  // Must be null before the slot is freed: Network_FreeSocketSlotOf discards the socket, and a set
  // pointer would make ForgetClient lower the count a second time.
  client->server = nullptr;
  client->CloseHandle();
  client->state = CLIENT_CLOSED;
  if (client->debugger) {
    Network_DiscardSocket(client);
    return;
  }
  int32_t slot = Network_FreeSocketSlotOf(client);
  if (!refused && slot >= 0) Network_SendConnectEvent(socketId, slot, false);
}

void tbServer::ProcessClientData(tbSocket* client, const uint8_t* bytes, int32_t count) {
  // Rewinds the buffer so a reply starts at byte 0 and its position afterwards is the number of
  // bytes to send.
  if (client->replyBuffer) client->replyBuffer->Seek(0, 0);
  if (client->state == CLIENT_GREETED) {
    // The first three words must be A, B and 16, the length of the record that tbSocket::Connect
    // sends. A read shorter than 12 bytes, or other words, refuses the client.
    if (count >= 12 && Network_ReadWord(bytes, 0) == kHandshakeWordA && Network_ReadWord(bytes, 4) == kHandshakeWordB &&
        Network_ReadWord(bytes, 8) == 16) {
      // The reply is three u32 words, 12 bytes, and the last word states that length. They pass
      // through double because Write takes its value that way, and a double holds every u32
      // exactly.
      const double words[3] = {kHandshakeWordC, kHandshakeWordD, 12};
      for (double w : words) client->replyBuffer->Write(BUFFER_U32, &w);
      client->Send(client->replyBuffer->data, client->replyBuffer->position);
      client->state = CLIENT_CONNECTED;
      if (!client->debugger) Network_SendConnectEvent(socketId, client->socketId, true);
    } else {
      dropClient(client, true);
    }
    return;
  }
  // A debugger client's bytes after the handshake are dropped: the remote debugger serves its own connection.
  if (!client->debugger) client->DispatchReceived(count, bytes);
}

// One socket: handles, reads, connects with and without the handshake, sends, and the walk that turns
// received bytes into data events.
#include <chrono>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/Buffer_Table.h"
#include "engine/net/Networking/Network.h"
#include "engine/net/Networking/Network_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Writes the lowest byte first, whatever the machine's own order: 0x11223344 becomes 44 33 22 11.
// The caller provides four bytes of room for each word.
void putWords(uint8_t* out, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) *out++ = static_cast<uint8_t>(w >> (8 * i));
  }
}

// Twelve bytes: the magic, the header size and the payload length, which leaves the header itself
// out.
void writeHeader(uint8_t* out, int32_t length) {
  putWords(out, {kNetworkPacketMagic, kNetworkHeaderSize, static_cast<uint32_t>(length)});
}

}  // namespace

tbSocket::tbSocket(int32_t socketType) : type(socketType) {}

// The new socket takes over the handle and closes it when it is deleted.
tbSocket* tbSocket::tbSocketAccepted(HostSocket acceptedHandle, int32_t socketType) {
  auto* s = new tbSocket(socketType);
  s->handle = acceptedHandle;
  return s;
}

tbSocket::~tbSocket() {
  Close();
  delete replyBuffer;
  MEM_FREE(receiveBuffer);
  MEM_FREE(m_sendBuffer);
  MEM_FREE(m_pending);
}

// Earlier contents are lost, since the old block is freed rather than resized.
void tbSocket::AllocateBuffer(int32_t size) {
  MEM_FREE(receiveBuffer);
  receiveBuffer = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(size)));
  receiveSize = size;
}

// A failure shows only as handle being kHostNoSocket. The stored timeouts are applied again
// because they belong to the handle that was just replaced.
void tbSocket::OpenHandle() {
  CloseHandle();
  handle = type == NETWORK_UDP ? HostNet_OpenDualStackDatagram() : HostNet_Open(HostSocketKind::Stream, false);
  // Blocking handles never wait longer than the socket's timeouts.
  if (handle != kHostNoSocket) SetTimeouts(readTimeout, writeTimeout);
}

// Opens the non-blocking handle that tbServer::Start listens on. An unknown type returns -1 before
// the old handle is touched.
int32_t tbSocket::CreateSocket() {
  if (type != NETWORK_TCP && type != NETWORK_UDP) return -1;
  CloseHandle();
  handle = HostNet_Open(type == NETWORK_TCP ? HostSocketKind::Stream : HostSocketKind::Datagram, false);
  if (handle == kHostNoSocket) {
    Network_Log("Error: Can't create socket\n");
    return -1;
  }
  if (type == NETWORK_TCP) {
    if (!HostNet_SetNoDelay(handle, true)) return -1;
    if (!HostNet_SetLingerOff(handle)) return -1;
    // A restarted server can take its port back while old connections linger.
    HostNet_SetReuseAddress(handle, true);
  }
  if (!HostNet_SetNonBlocking(handle, true)) Network_Log("Error: Can't put sopcket into ASYNC mode\n");
  return SetTimeouts(readTimeout, writeTimeout);
}

// The values are stored before the handle is tried, so timeouts set while no handle is open still
// take effect when OpenHandle or ConnectRaw makes one.
int32_t tbSocket::SetTimeouts(int32_t readMs, int32_t writeMs) {
  readTimeout = readMs;
  writeTimeout = writeMs;
  if (!HostNet_SetReceiveTimeout(handle, readMs)) return -1;
  return HostNet_SetSendTimeout(handle, writeMs) ? 0 : -1;
}

int32_t tbSocket::Bind(const HostAddress& address) {
  int32_t r = HostNet_Bind(handle, address);
  if (r != 0) Network_Log("Error: Can't bind port\n");
  return r;
}

int32_t tbSocket::Listen(int32_t backlog) {
  int32_t r = HostNet_Listen(handle, backlog);
  if (r != 0) Network_Log("Error: Can't listen to socket\n");
  return r;
}

HostSocket tbSocket::Accept() {
  HostSocket s = HostNet_Accept(handle, &peer);
  if (s == kHostNoSocket) Winsock_ReportError();
  return s;
}

// An error counts as one waiting byte, which sends the caller's read loop into Receive, where the
// failure shows as a result of 0 or less.
int32_t tbSocket::BytesAvailable() {
  int32_t n = HostNet_BytesAvailable(handle);
  if (n >= 0) return n;
  Winsock_ReportError();
  return 1;
}

int32_t tbSocket::Receive(void* bytes, int32_t size) { return HostNet_Receive(handle, bytes, size); }

// ipOut and portOut are written only when the receive succeeds, and either may be null. ipSize
// must be the room behind ipOut.
int32_t tbSocket::ReceiveFrom(void* bytes, int32_t size, char* ipOut, int32_t ipSize, int32_t* portOut) {
  HostAddress from{};
  int32_t r = HostNet_ReceiveFrom(handle, bytes, size, &from);
  if (r >= 0) {
    if (ipOut) HostNet_AddressText(from, ipOut, static_cast<size_t>(ipSize));
    if (portOut) *portOut = HostNet_Port(from);
  }
  return r;
}

int32_t tbSocket::Send(const void* bytes, int32_t length) { return HostNet_Send(handle, bytes, length); }

// Fills receiveBuffer from its start, so the bytes of the previous read are overwritten. Reading
// stops when the buffer is full and the rest waits for the next call. A result of 0 can mean
// nothing waiting, a closed connection or a walk in progress.
int32_t tbSocket::ReadAvailable() {
  // Bytes already being walked stay put; what is waiting is read after the walk.
  if (m_walking) return 0;
  if (!receiveBuffer) AllocateBuffer(kSocketReceiveSize);
  int32_t total = 0;
  while (total < receiveSize && BytesAvailable() > 0) {
    int32_t n = Receive(receiveBuffer + total, receiveSize - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

// Returns -1 during a walk rather than 0, because 0 is an empty datagram that Network_Process
// would dispatch.
int32_t tbSocket::ReadDatagram() {
  if (m_walking) return -1;
  if (!receiveBuffer) AllocateBuffer(kSocketReceiveSize);
  return HostNet_ReceiveFromNow(handle, receiveBuffer, receiveSize, nullptr);
}

// Tries at least once, even with a limit of 0. The limit is tested only after each wait, so the
// call can overrun it by one wait.
int32_t tbSocket::WaitForData(int32_t limitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  do {
    int32_t n = ReadAvailable();
    if (n != 0) return n;
    // The other end may be a server in this same process; unless it is polled here, its greeting
    // would not be sent while this loop blocks.
    Network_PollServers();
    bool ready = false;
    HostNet_WaitReadable(&handle, 1, 1000, &ready);
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

// The name is resolved before the old handle is closed, so a failed lookup leaves an existing
// connection open. The result of the connect is also stored as the last error, 0 on success.
int32_t tbSocket::ConnectRaw(const char* host, int32_t toPort) {
  HostAddress address{};
  if (!Socket_ResolveAddress(host, &address)) return Network_LastError();
  HostNet_AddressText(address, ip, sizeof ip);
  HostNet_SetPort(&address, static_cast<uint16_t>(toPort));
  CloseHandle();
  // The handle's address family has to match the resolved address.
  handle = HostNet_Open(HostSocketKind::Stream, HostNet_IsIPv6(address));
  if (handle != kHostNoSocket) HostNet_SetNoDelay(handle, true);
  int32_t r = handle == kHostNoSocket ? -1 : HostNet_Connect(handle, address);
  Network_SetLastError(r);
  if (r != 0) {
    CloseHandle();
  } else {
    // Sends on the blocking handle wait no longer than the write timeout.
    SetTimeouts(readTimeout, writeTimeout);
  }
  return r;
}

// The client side of the handshake that tbServer::ProcessClientData answers: wait for the
// greeting, send the words A, B, 16, 0 and expect C, D, 12 back. Returns 0 when all of it matches;
// a missing or wrong answer closes the handle and gives -1.
int32_t tbSocket::Connect(const char* host, int32_t toPort) {
  int32_t r = ConnectRaw(host, toPort);
  if (r != 0) return r;
  if (!receiveBuffer) AllocateBuffer(kSocketReceiveSize);
  int32_t n = WaitForData(kNetworkGreetingWaitMs);
  // The length is compared first, so memcmp looks only at bytes that this read delivered.
  if (n == static_cast<int32_t>(sizeof kNetworkGreeting) &&
      std::memcmp(receiveBuffer, kNetworkGreeting, sizeof kNetworkGreeting) == 0) {
    uint8_t record[16];
    putWords(record, {kHandshakeWordA, kHandshakeWordB, 16, 0});
    if (Send(record, 16) == 16) {
      n = WaitForData(kNetworkRecordWaitMs);
      if (n >= 12 && Network_ReadWord(receiveBuffer, 0) == kHandshakeWordC &&
          Network_ReadWord(receiveBuffer, 4) == kHandshakeWordD && Network_ReadWord(receiveBuffer, 8) == 12)
        return 0;
    }
  }
  CloseHandle();
  return -1;
}

// Returns what Send returns, so a complete send gives length plus the header size, not length. A
// negative length gives -1.
int32_t tbSocket::SendPacket(const void* bytes, int32_t length) {
  if (length < 0) return -1;
  int32_t total = length + static_cast<int32_t>(kNetworkHeaderSize);
  // The send buffer only grows and is shared with SendUDPPacket, so packets no larger than an
  // earlier one need no allocation.
  if (m_sendSize < total) {
    m_sendBuffer = static_cast<uint8_t*>(MEM_RESIZE(m_sendBuffer, static_cast<size_t>(total)));
    m_sendSize = total;
  }
  writeHeader(m_sendBuffer, length);
  // Header and payload are joined to go out in one Send. The test lets an empty packet pass null
  // bytes, which memcpy must not be given.
  if (length > 0) std::memcpy(m_sendBuffer + kNetworkHeaderSize, bytes, static_cast<size_t>(length));
  return Send(m_sendBuffer, total);
}

// Header and payload form one datagram. Unlike SendPacket, success is 0, as SendTo reports it.
int32_t tbSocket::SendUDPPacket(const char* host, int32_t toPort, const void* bytes, int32_t length) {
  if (length < 0) return -2;
  int32_t total = length + static_cast<int32_t>(kNetworkHeaderSize);
  if (m_sendSize < total) {
    m_sendBuffer = static_cast<uint8_t*>(MEM_RESIZE(m_sendBuffer, static_cast<size_t>(total)));
    m_sendSize = total;
  }
  writeHeader(m_sendBuffer, length);
  if (length > 0) std::memcpy(m_sendBuffer + kNetworkHeaderSize, bytes, static_cast<size_t>(length));
  return SendTo(host, toPort, m_sendBuffer, total);
}

// Returns 0 when everything was sent, -2 when the send failed and -3 when it was short, for
// example 60 of 100 bytes. A failed lookup returns the last error code instead.
int32_t tbSocket::SendTo(const char* host, int32_t toPort, const void* bytes, int32_t length) {
  HostAddress address{};
  if (!Socket_ResolveAddress(host, &address)) return Network_LastError();
  HostNet_SetPort(&address, static_cast<uint16_t>(toPort));
  int32_t sent = HostNet_SendTo(handle, bytes, length, address);
  if (sent < 0) return -2;
  return sent < length ? -3 : 0;
}

// Broadcasts use a datagram handle of their own, opened on first use and kept until Close, so this
// works whatever the socket's type is.
int32_t tbSocket::SendBroadcast(int32_t toPort, const void* bytes, int32_t length) {
  if (broadcastHandle == kHostNoSocket) {
    broadcastHandle = HostNet_Open(HostSocketKind::Datagram, false);
    if (broadcastHandle != kHostNoSocket && !HostNet_SetBroadcast(broadcastHandle, true)) {
      HostNet_Close(broadcastHandle);
      // Reset so that the next call tries to open it again instead of sending on a closed handle.
      broadcastHandle = kHostNoSocket;
    }
    if (broadcastHandle == kHostNoSocket) return -1;
  }
  int32_t sent = HostNet_SendTo(broadcastHandle, bytes, length, HostNet_BroadcastIPv4(static_cast<uint16_t>(toPort)));
  if (sent < 0) return -2;
  return sent < length ? -3 : 0;
}

// Leaves the broadcast handle open; only Close shuts both.
void tbSocket::CloseHandle() {
  HostNet_Close(handle);
  handle = kHostNoSocket;
  dropPending();
}

// Runs twice for a socket discarded during a walk, once at the discard and again in the
// destructor. Resetting the handles keeps the second run from closing a number the system may have
// given to something else.
void tbSocket::Close() {
  CloseHandle();
  HostNet_Close(broadcastHandle);
  broadcastHandle = kHostNoSocket;
}

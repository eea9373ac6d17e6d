// The networking layer under the network_* built-ins and the remote debugger: sockets (tbSocket),
// servers (tbServer) with their socket sets, the 12-byte packet framing, the connection handshake, the
// process-wide socket table of 64 slots, the per-frame poll and the asynchronous networking event
// (other event 68). Everything is polled on the main thread; handles come from Host/Net.
//
// Received bytes are outside input. A frame's length is trusted only as far as the bytes at hand and
// kNetworkMaxFramePayload: a frame split over reads of a stream is completed from the next reads, a
// longer one is passed on as plain bytes. An event may destroy any socket or server, its own included:
// objects destroyed while the layer is walking them are freed only when the walk is over.
#pragma once
#include <cstdint>

#include "Host/Net/Socket.h"

class IBuffer;
class tbServer;

// The framing of one packet (u32 words, little-endian), followed by the payload.
struct NetworkPacketHeader {
  uint32_t magic;
  uint32_t headerSize;
  uint32_t payloadLength;
};
static_assert(sizeof(NetworkPacketHeader) == 12);
inline constexpr uint32_t kNetworkPacketMagic = 0xDEADC0DE;
inline constexpr uint32_t kNetworkHeaderSize = 12;
// The largest payload read as one frame; a header announcing more is not a frame.
inline constexpr uint32_t kNetworkMaxFramePayload = 16u * 1024u * 1024u;

// The handshake: an 18-byte greeting from the server, a 16-byte record {A, B, 16, 0} from the client,
// a 12-byte record {C, D, 12} from the server; a client over the limit gets the 6 bytes "KS:BYE".
inline constexpr char kNetworkGreeting[18] = "KESTRUN:NET:HELLO";
inline constexpr uint32_t kHandshakeWordA = 0x4B53434E;
inline constexpr uint32_t kHandshakeWordB = 0x00010001;
inline constexpr uint32_t kHandshakeWordC = 0x4B53534E;
inline constexpr uint32_t kHandshakeWordD = 0x00010002;
inline constexpr int32_t kNetworkGreetingWaitMs = 5000;
inline constexpr int32_t kNetworkRecordWaitMs = 5000;

inline constexpr int32_t kNetworkSlotCount = 64;
inline constexpr int32_t kSocketSetCapacity = 1024;
inline constexpr int32_t kServerMaxClients = 1014;
inline constexpr int32_t kServerReceiveSize = 65536;
inline constexpr int32_t kServerReceiveStep = 32768;
inline constexpr int32_t kServerClientBufferSize = 131072;
// The most one server reads from one client in one poll; the rest waits for the next frame.
inline constexpr int32_t kServerReadPerPoll = 1024 * 1024;
inline constexpr int32_t kSocketReceiveSize = 65536;

enum NetworkSocketType : int32_t { NETWORK_TCP = 0, NETWORK_UDP = 1, NETWORK_BLUETOOTH = 2 };
enum NetworkClientState : int32_t { CLIENT_NONE = 0, CLIENT_GREETED = 1, CLIENT_CONNECTED = 2, CLIENT_CLOSED = 3 };

class tbSocket {
 public:
  explicit tbSocket(int32_t type);
  static tbSocket* tbSocketAccepted(HostSocket handle, int32_t type);
  ~tbSocket();
  tbSocket(const tbSocket&) = delete;
  tbSocket& operator=(const tbSocket&) = delete;

  void AllocateBuffer(int32_t size);
  // Main handle := a dual-stack UDP handle for type 1, else an IPv4 TCP handle; the socket's timeouts
  // are applied to it.
  void OpenHandle();
  // A configured listening handle (no delay, no linger, non-blocking, timeouts); 0 or -1.
  int32_t CreateSocket();
  int32_t SetTimeouts(int32_t readMs, int32_t writeMs);
  int32_t Bind(const HostAddress& address);
  int32_t Listen(int32_t backlog);
  HostSocket Accept();
  int32_t BytesAvailable();
  int32_t Receive(void* bytes, int32_t size);
  int32_t ReceiveFrom(void* bytes, int32_t size, char* ipOut, int32_t ipSize, int32_t* portOut);
  int32_t Send(const void* bytes, int32_t length);
  // Reads what is waiting into the receive buffer, from its start; the count read.
  int32_t ReadAvailable();
  // Reads one waiting datagram into the receive buffer without waiting: its size (0 for an empty one),
  // or -1 when none is waiting.
  int32_t ReadDatagram();
  int32_t WaitForData(int32_t limitMs);
  int32_t ConnectRaw(const char* host, int32_t port);
  int32_t Connect(const char* host, int32_t port);
  int32_t SendPacket(const void* bytes, int32_t length);
  int32_t SendUDPPacket(const char* host, int32_t port, const void* bytes, int32_t length);
  int32_t SendTo(const char* host, int32_t port, const void* bytes, int32_t length);
  int32_t SendBroadcast(int32_t port, const void* bytes, int32_t length);
  // Splits bytes (null: the receive buffer) into packets and raises a data event for each; a frame cut
  // at the end of a stream read waits for the next read.
  void DispatchReceived(int32_t count, const uint8_t* bytes = nullptr);
  void CloseHandle();
  void Close();

  HostSocket handle = kHostNoSocket;
  HostSocket broadcastHandle = kHostNoSocket;
  int32_t type;
  uint32_t flags = 0;
  HostAddress peer{};
  int32_t state = CLIENT_NONE;
  bool debugger = false;
  IBuffer* replyBuffer = nullptr;
  uint8_t* receiveBuffer = nullptr;
  int32_t receiveSize = 0;
  int32_t socketId = -1;
  char ip[48] = {};
  int32_t port = 0;
  int32_t readTimeout = 120;
  int32_t writeTimeout = 120;
  // The server whose poll reads this client; null for every other socket.
  tbServer* server = nullptr;
  // Set when the table let go of it while a walk still used it; the walk stops and the layer frees it.
  bool destroyed = false;

 private:
  friend class tbServer;
  // Completes a frame held from an earlier read; the bytes it used.
  int32_t completePending(int32_t count, const uint8_t* bytes);
  // Raises one data event for a payload; false when the event destroyed this socket.
  bool deliver(const uint8_t* payload, int32_t length);
  void holdPending(const uint8_t* bytes, int32_t have, int32_t total);
  void dropPending();

  uint8_t* m_sendBuffer = nullptr;
  int32_t m_sendSize = 0;
  uint8_t* m_pending = nullptr;  // a frame (header included) being completed over stream reads
  int32_t m_pendingHave = 0;
  int32_t m_pendingTotal = 0;    // the frame's full size; 0 while only part of its header is known
  bool m_walking = false;        // DispatchReceived is walking the receive buffer
};

class CSocketSet {
 public:
  int32_t Add(tbSocket* socket);
  void Remove(tbSocket* socket);
  void Clear();

  int32_t capacity = kSocketSetCapacity;
  int32_t handleCount = 0;
  HostSocket handles[kSocketSetCapacity];
  tbSocket* sockets[kSocketSetCapacity] = {};
};

class tbServer {
 public:
  tbServer();
  ~tbServer();
  tbServer(const tbServer&) = delete;
  tbServer& operator=(const tbServer&) = delete;

  // Listens at the address given (its port replaced by port). 0, or a negative failure.
  int32_t Start(int32_t type, int32_t port, int32_t maxClients, bool debuggerServer, const HostAddress& where);
  void SetSocketId(int32_t id);
  void Poll();
  void ProcessClientData(tbSocket* client, const uint8_t* bytes, int32_t count);
  void Stop();
  // Takes a client out of the server's sets without an event (its socket is being destroyed).
  void ForgetClient(tbSocket* client);

  tbSocket* listener = nullptr;
  CSocketSet* master;
  CSocketSet* selectCopy;
  uint8_t* receiveBuffer = nullptr;
  int32_t receiveSize = 0;
  int32_t clientBufferSize = kServerClientBufferSize;
  int32_t socketId = -1;
  int32_t type = NETWORK_TCP;
  int32_t maxClients = kServerMaxClients;
  int32_t clientCount = 0;
  bool destroyed = false;

 private:
  void accept();
  void serveClient(tbSocket* client);
  void serveDatagrams();
  void dropClient(tbSocket* client, bool refused);
  bool m_polling = false;
};

// The socket table.
int32_t Network_AllocSocketSlot();
// The slot's socket and server; null when the id is outside 0 to 63 or the slot is free.
tbSocket* Network_SocketAt(int32_t id);
tbServer* Network_ServerAt(int32_t id);
void Network_SetSlotSocket(int32_t id, tbSocket* socket);
void Network_SetSlotServer(int32_t id, tbServer* server);
// Frees the slot holding the socket (closing and deleting it, and its server when any); -1 when none.
int32_t Network_FreeSocketSlotOf(tbSocket* socket);
void Network_DestroySocket(int32_t id);
void Network_DestroyAll();
// Marks every slot free without freeing anything (the "Networking.." family's start).
void Network_ResetTable();
void Network_PollServers();
void Network_Process();
void Network_SendConnectEvent(int32_t serverId, int32_t socketId, bool connected);
void Network_SendDataEvent(int32_t socketId, int32_t bufferIndex, int32_t size);
void Network_ResetAsyncMap();
// Frees the networking event map (program end and tests).
void Network_FreeAsyncMap();

// Watches every networking event: called right after the event with the event map's index.
using NetworkEventObserver = void (*)(int32_t asyncLoad);
NetworkEventObserver Network_SetEventObserver(NetworkEventObserver observer);

// Keeps the layer's walks safe: while a guard lives, destroyed sockets and servers are only marked;
// they are freed when the outermost guard ends.
class NetworkWalkGuard {
 public:
  NetworkWalkGuard();
  ~NetworkWalkGuard();
  NetworkWalkGuard(const NetworkWalkGuard&) = delete;
  NetworkWalkGuard& operator=(const NetworkWalkGuard&) = delete;
};

// Winsock-style helpers.
void Winsock_Init();
bool Winsock_Started();
void Winsock_ReportError();
int32_t Network_LastError();
void Network_SetLastError(int32_t code);
// The host's address ("localhost" is 127.0.0.1; dotted text first, then the resolver); false when it
// cannot be resolved (the last network error then holds the resolver's code).
bool Socket_ResolveAddress(const char* host, HostAddress* out);
// The host's numeric address as a new tracked text; null when it cannot be resolved.
char* Socket_ResolveToText(const char* host);

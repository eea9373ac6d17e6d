#pragma once
// Sockets over the system's socket interface: TCP and UDP handles, addresses of either IP family, name
// resolution and readiness polling. Plain facts only: handles, byte counts, addresses and error kinds.
// Nothing here raises SIGPIPE; nothing here blocks unless the handle was left blocking.
#include <cstddef>
#include <cstdint>

using HostSocket = int;
inline constexpr HostSocket kHostNoSocket = -1;

enum class HostSocketKind { Stream, Datagram };

// An address of either family with its port; opaque to callers (room for any socket address).
struct HostAddress {
  alignas(8) uint8_t storage[128];
  uint32_t length;
};

// What the last failed call of this thread reported.
enum class HostNetError : int32_t {
  None,
  Interrupted,
  BadHandle,
  Access,
  Fault,
  Invalid,
  TooManyFiles,
  WouldBlock,
  InProgress,
  Already,
  NotSocket,
  DestinationRequired,
  MessageSize,
  ProtocolType,
  NoProtocolOption,
  ProtocolNotSupported,
  OperationNotSupported,
  TimedOut,
  ConnectionRefused,
  Other,
};
HostNetError HostNet_LastError();

// A new handle: an IPv4 handle (ipv6 false) or an IPv6 one. Datagram handles made with dualStack take
// IPv6 and IPv4 peers alike (IPv4 when the system has no IPv6). kHostNoSocket on failure.
HostSocket HostNet_Open(HostSocketKind kind, bool ipv6);
HostSocket HostNet_OpenDualStackDatagram();
// Shuts both directions down and closes; nothing for kHostNoSocket.
void HostNet_Close(HostSocket s);

// Options: each true on success.
bool HostNet_SetNoDelay(HostSocket s, bool on);
bool HostNet_SetLingerOff(HostSocket s);
bool HostNet_SetNonBlocking(HostSocket s, bool on);
bool HostNet_SetReceiveTimeout(HostSocket s, int32_t milliseconds);
bool HostNet_SetSendTimeout(HostSocket s, int32_t milliseconds);
bool HostNet_SetBroadcast(HostSocket s, bool on);
bool HostNet_SetReuseAddress(HostSocket s, bool on);

// 0 on success, -1 on failure (HostNet_LastError says why).
int32_t HostNet_Bind(HostSocket s, const HostAddress& address);
int32_t HostNet_Listen(HostSocket s, int32_t backlog);
int32_t HostNet_Connect(HostSocket s, const HostAddress& address);
// The accepted handle (peer filled when given) or kHostNoSocket.
HostSocket HostNet_Accept(HostSocket s, HostAddress* peer);
// Bytes waiting to be read; -1 when the query failed.
int32_t HostNet_BytesAvailable(HostSocket s);
// One receive or send; the system's result (bytes, 0 for an orderly close on receive, -1 on failure).
int32_t HostNet_Receive(HostSocket s, void* bytes, int32_t size);
int32_t HostNet_ReceiveFrom(HostSocket s, void* bytes, int32_t size, HostAddress* from);
// A datagram without waiting, even on a blocking handle; -1 (WouldBlock) when none is waiting.
int32_t HostNet_ReceiveFromNow(HostSocket s, void* bytes, int32_t size, HostAddress* from);
int32_t HostNet_Send(HostSocket s, const void* bytes, int32_t length);
// A datagram to an address of either family (an IPv4 address goes through a dual-stack handle mapped).
int32_t HostNet_SendTo(HostSocket s, const void* bytes, int32_t length, const HostAddress& to);
// Waits at most timeoutMicroseconds for any handle to have bytes (or a connection, or a close) to read;
// ready[i] tells which. The count of ready handles, 0 on time-out, -1 on failure.
int32_t HostNet_WaitReadable(const HostSocket* handles, int32_t count, int32_t timeoutMicroseconds, bool* ready);

// Addresses.
// An IPv4 address written in the classic dotted forms ("127.0.0.1", also "127.1"); false otherwise.
bool HostNet_ParseIPv4(const char* text, HostAddress* out);
// Resolves a host name through the system resolver: the first result. 0, or the resolver's own code.
int32_t HostNet_Resolve(const char* host, HostAddress* out);
HostAddress HostNet_AnyIPv4(uint16_t port);
HostAddress HostNet_LoopbackIPv4(uint16_t port);
HostAddress HostNet_BroadcastIPv4(uint16_t port);
void HostNet_SetPort(HostAddress* address, uint16_t port);
uint16_t HostNet_Port(const HostAddress& address);
bool HostNet_IsIPv6(const HostAddress& address);
// The numeric text (dotted IPv4; an IPv4-mapped IPv6 address as IPv4); false when it does not fit.
bool HostNet_AddressText(const HostAddress& address, char* out, size_t size);
// The four bytes of an IPv4 address (mapped ones too); false for other addresses.
bool HostNet_IPv4Bytes(const HostAddress& address, uint8_t out[4]);
// The local address of a handle.
bool HostNet_LocalAddress(HostSocket s, HostAddress* out);

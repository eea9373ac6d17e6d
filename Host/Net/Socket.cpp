/*
 * Wraps the system's socket calls behind plain handles and an address type that holds either IP
 * family. Most calls pass their result through one helper, which records a portable error kind for
 * the calling thread and clears it on success. Addresses are kept as raw socket address bytes with
 * their length, so they can go straight to the system. IPv4 targets are converted when they are
 * sent through an IPv6 handle, which lets callers ignore the family of a dual-stack handle.
 */
#include "Host/Net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The storage is reinterpreted as system address structures, so it must be able to hold the
// largest of them.
static_assert(sizeof(sockaddr_storage) <= sizeof(HostAddress::storage));

namespace {

// One value per thread, so a call on one thread cannot overwrite the error another is about to
// read.
thread_local HostNetError tLastError = HostNetError::None;

HostNetError fromErrno(int e) {
  switch (e) {
    case 0: return HostNetError::None;
    case EINTR: return HostNetError::Interrupted;
    case EBADF: return HostNetError::BadHandle;
    case EACCES:
    case EPERM: return HostNetError::Access;
    case EFAULT: return HostNetError::Fault;
    case EINVAL: return HostNetError::Invalid;
    case EMFILE:
    case ENFILE: return HostNetError::TooManyFiles;
    // EWOULDBLOCK has the same value on Linux, so a second label for it would not compile.
    case EAGAIN: return HostNetError::WouldBlock;
    case EINPROGRESS: return HostNetError::InProgress;
    case EALREADY: return HostNetError::Already;
    case ENOTSOCK: return HostNetError::NotSocket;
    case EDESTADDRREQ: return HostNetError::DestinationRequired;
    case EMSGSIZE: return HostNetError::MessageSize;
    case EPROTOTYPE: return HostNetError::ProtocolType;
    case ENOPROTOOPT: return HostNetError::NoProtocolOption;
    case EPROTONOSUPPORT: return HostNetError::ProtocolNotSupported;
    case EOPNOTSUPP: return HostNetError::OperationNotSupported;
    case ETIMEDOUT: return HostNetError::TimedOut;
    case ECONNREFUSED: return HostNetError::ConnectionRefused;
    default: return HostNetError::Other;
  }
}

// Records errno when the call failed and passes the result on.
int32_t noteResult(int64_t result) {
  // errno must be read before any other call can change it. Success resets the kind to None, so an
  // error has to be queried before the thread's next recorded call.
  tLastError = result < 0 ? fromErrno(errno) : HostNetError::None;
  // The transfer functions take 32-bit sizes, so their byte counts fit in the narrower result.
  return static_cast<int32_t>(result);
}

bool option(HostSocket s, int level, int name, const void* value, socklen_t length) {
  return noteResult(setsockopt(s, level, name, value, length)) == 0;
}

bool intOption(HostSocket s, int level, int name, int value) { return option(s, level, name, &value, sizeof value); }

// Splits 1500 ms into 1 second and 500000 microseconds. Negative values become 0, which the system
// takes as no time limit.
bool timeoutOption(HostSocket s, int name, int32_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  timeval t{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return option(s, SOL_SOCKET, name, &t, sizeof t);
}

const sockaddr* asSockaddr(const HostAddress& a) { return reinterpret_cast<const sockaddr*>(a.storage); }
sockaddr* asSockaddr(HostAddress* a) { return reinterpret_cast<sockaddr*>(a->storage); }

// Leaves the recorded error alone. The 0 returned on failure matches no IP family, so
// HostNet_SendTo then uses the address unchanged.
int familyOf(HostSocket s) {
  int family = 0;
  socklen_t n = sizeof family;
  return getsockopt(s, SOL_SOCKET, SO_DOMAIN, &family, &n) == 0 ? family : 0;
}

// Takes address and port in host byte order and stores both in network order.
HostAddress ipv4(uint32_t hostOrderAddress, uint16_t port) {
  HostAddress a{};
  auto* in = reinterpret_cast<sockaddr_in*>(a.storage);
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  in->sin_addr.s_addr = htonl(hostOrderAddress);
  a.length = sizeof(sockaddr_in);
  return a;
}

// An IPv4 address as the IPv4-mapped IPv6 address, for dual-stack handles.
HostAddress mappedIPv6(const HostAddress& v4) {
  const auto* in = reinterpret_cast<const sockaddr_in*>(v4.storage);
  HostAddress a{};
  auto* in6 = reinterpret_cast<sockaddr_in6*>(a.storage);
  in6->sin6_family = AF_INET6;
  // The port is already in network order and is copied as it stands.
  in6->sin6_port = in->sin_port;
  // The mapped form is ten zero bytes, two bytes of 0xFF and then the four IPv4 bytes; the zeros
  // come from the initialiser.
  in6->sin6_addr.s6_addr[10] = 0xFF;
  in6->sin6_addr.s6_addr[11] = 0xFF;
  std::memcpy(&in6->sin6_addr.s6_addr[12], &in->sin_addr.s_addr, 4);
  a.length = sizeof(sockaddr_in6);
  return a;
}

bool isMapped(const sockaddr_in6* in6) { return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr); }

}  // namespace

HostNetError HostNet_LastError() { return tLastError; }

HostSocket HostNet_Open(HostSocketKind kind, bool ipv6) {
  int type = (kind == HostSocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
  int protocol = kind == HostSocketKind::Stream ? IPPROTO_TCP : IPPROTO_UDP;
  return noteResult(socket(ipv6 ? AF_INET6 : AF_INET, type, protocol));
}

HostSocket HostNet_OpenDualStackDatagram() {
  HostSocket s = HostNet_Open(HostSocketKind::Datagram, true);
  if (s != kHostNoSocket) {
    // IPV6_V6ONLY has to be off before the handle is bound. If it cannot be cleared, the IPv6
    // handle is closed and a plain IPv4 one is tried.
    if (intOption(s, IPPROTO_IPV6, IPV6_V6ONLY, 0)) return s;
    close(s);
  }
  return HostNet_Open(HostSocketKind::Datagram, false);
}

// Shutting down first ends the connection even if another descriptor still refers to it. Neither
// result is recorded, so an earlier error can still be read after closing.
void HostNet_Close(HostSocket s) {
  if (s == kHostNoSocket) return;
  shutdown(s, SHUT_RDWR);
  close(s);
}

bool HostNet_SetNoDelay(HostSocket s, bool on) { return intOption(s, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }

bool HostNet_SetLingerOff(HostSocket s) {
  // With lingering off, close returns at once and the system goes on delivering unsent data in the
  // background.
  linger l{0, 0};
  return option(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

bool HostNet_SetNonBlocking(HostSocket s, bool on) {
  int flags = fcntl(s, F_GETFL, 0);
  // Any non-negative flags value means success here; it is not a status code.
  if (noteResult(flags) < 0) return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return noteResult(fcntl(s, F_SETFL, flags)) == 0;
}

bool HostNet_SetReceiveTimeout(HostSocket s, int32_t ms) { return timeoutOption(s, SO_RCVTIMEO, ms); }
bool HostNet_SetSendTimeout(HostSocket s, int32_t ms) { return timeoutOption(s, SO_SNDTIMEO, ms); }
bool HostNet_SetBroadcast(HostSocket s, bool on) { return intOption(s, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
bool HostNet_SetReuseAddress(HostSocket s, bool on) { return intOption(s, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }

int32_t HostNet_Bind(HostSocket s, const HostAddress& a) {
  return noteResult(bind(s, asSockaddr(a), a.length)) < 0 ? -1 : 0;
}

int32_t HostNet_Listen(HostSocket s, int32_t backlog) { return noteResult(listen(s, backlog)) < 0 ? -1 : 0; }

int32_t HostNet_Connect(HostSocket s, const HostAddress& a) {
  int r;
  do {
    r = connect(s, asSockaddr(a), a.length);
  } while (r < 0 && errno == EINTR);
  // On a non-blocking handle, -1 with InProgress usually means that the connection is still being
  // made, not that it was refused.
  return noteResult(r) < 0 ? -1 : 0;
}

HostSocket HostNet_Accept(HostSocket s, HostAddress* peer) {
  // Gives accept4 somewhere to write when the caller does not want the peer's address.
  HostAddress local{};
  HostAddress* into = peer ? peer : &local;
  socklen_t n = sizeof into->storage;
  // The new handle is non-blocking whatever the listener's mode; a caller that wants blocking
  // calls must use HostNet_SetNonBlocking.
  int r = accept4(s, asSockaddr(into), &n, SOCK_CLOEXEC | SOCK_NONBLOCK);
  // A failed accept leaves a length of 0, so the peer does not look filled in.
  into->length = r < 0 ? 0 : n;
  return noteResult(r) < 0 ? kHostNoSocket : r;
}

int32_t HostNet_BytesAvailable(HostSocket s) {
  int n = 0;
  if (noteResult(ioctl(s, FIONREAD, &n)) < 0) return -1;
  return n;
}

int32_t HostNet_Receive(HostSocket s, void* bytes, int32_t size) {
  // Cast to size_t, a negative size would become an enormous one.
  if (size < 0) size = 0;
  return noteResult(recv(s, bytes, static_cast<size_t>(size), MSG_NOSIGNAL));
}

namespace {

// Shared by the waiting and non-waiting receives, which differ only in the flags they pass.
int32_t receiveFrom(HostSocket s, void* bytes, int32_t size, HostAddress* from, int flags) {
  if (size < 0) size = 0;
  HostAddress local{};
  HostAddress* into = from ? from : &local;
  socklen_t n = sizeof into->storage;
  // A datagram longer than size is cut to fit, and the rest of it is lost.
  ssize_t r = recvfrom(s, bytes, static_cast<size_t>(size), flags | MSG_NOSIGNAL, asSockaddr(into), &n);
  into->length = r < 0 ? 0 : n;
  return noteResult(r);
}

}  // namespace

int32_t HostNet_ReceiveFrom(HostSocket s, void* bytes, int32_t size, HostAddress* from) {
  return receiveFrom(s, bytes, size, from, 0);
}

int32_t HostNet_ReceiveFromNow(HostSocket s, void* bytes, int32_t size, HostAddress* from) {
  return receiveFrom(s, bytes, size, from, MSG_DONTWAIT);
}

int32_t HostNet_Send(HostSocket s, const void* bytes, int32_t length) {
  if (length < 0) length = 0;
  return noteResult(send(s, bytes, static_cast<size_t>(length), MSG_NOSIGNAL));
}

int32_t HostNet_SendTo(HostSocket s, const void* bytes, int32_t length, const HostAddress& to) {
  if (length < 0) length = 0;
  // Works on a copy, so the caller's address keeps its own family. The handle's family is queried
  // only when the target is not IPv6.
  HostAddress target = to;
  if (!HostNet_IsIPv6(to) && familyOf(s) == AF_INET6) target = mappedIPv6(to);
  return noteResult(sendto(s, bytes, static_cast<size_t>(length), MSG_NOSIGNAL, asSockaddr(target), target.length));
}

int32_t HostNet_WaitReadable(const HostSocket* handles, int32_t count, int32_t timeoutMicroseconds, bool* ready) {
  // With nothing to watch it returns at once without sleeping and leaves ready untouched.
  if (count <= 0) return 0;
  // Up to 64 handles use the stack; larger sets go to the heap and are freed below.
  pollfd local[64];
  pollfd* fds = count <= 64 ? local : new pollfd[static_cast<size_t>(count)];
  for (int32_t i = 0; i < count; ++i) fds[i] = {handles[i], POLLIN, 0};
  // 2500000 microseconds become 2 seconds and 500000000 nanoseconds.
  timespec t{timeoutMicroseconds / 1000000, (timeoutMicroseconds % 1000000) * 1000L};
  // The result is recorded before the heap buffer is freed, while errno still belongs to ppoll.
  int r = noteResult(ppoll(fds, static_cast<nfds_t>(count), &t, nullptr));
  // Hang-ups and errors count as ready because a receive would then return at once instead of
  // blocking. On time-out or failure every entry is set to false.
  for (int32_t i = 0; i < count; ++i) ready[i] = r > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (fds != local) delete[] fds;
  return r;
}

bool HostNet_ParseIPv4(const char* text, HostAddress* out) {
  // On failure out keeps its old contents. On success the address is turned back to host order,
  // since ipv4 converts it again, and the port is 0.
  in_addr a{};
  if (!text || inet_aton(text, &a) == 0) return false;
  *out = ipv4(ntohl(a.s_addr), 0);
  return true;
}

// Failures are resolver codes, not errno values, so HostNet_LastError does not reflect them. No
// service is given, so the port stays 0 until HostNet_SetPort sets it.
int32_t HostNet_Resolve(const char* host, HostAddress* out) {
  addrinfo* list = nullptr;
  int r = getaddrinfo(host, nullptr, nullptr, &list);
  if (r != 0) return r;
  if (!list || list->ai_addrlen > sizeof out->storage) {
    if (list) freeaddrinfo(list);
    return EAI_FAIL;
  }
  *out = HostAddress{};
  std::memcpy(out->storage, list->ai_addr, list->ai_addrlen);
  // This is 16 for an IPv4 result and 28 for an IPv6 one.
  out->length = list->ai_addrlen;
  freeaddrinfo(list);
  return 0;
}

HostAddress HostNet_AnyIPv4(uint16_t port) { return ipv4(INADDR_ANY, port); }
HostAddress HostNet_LoopbackIPv4(uint16_t port) { return ipv4(INADDR_LOOPBACK, port); }
HostAddress HostNet_BroadcastIPv4(uint16_t port) { return ipv4(INADDR_BROADCAST, port); }

// Any family other than IPv6 is treated as IPv4, so the address must already be filled in.
void HostNet_SetPort(HostAddress* a, uint16_t port) {
  if (HostNet_IsIPv6(*a))
    reinterpret_cast<sockaddr_in6*>(a->storage)->sin6_port = htons(port);
  else
    reinterpret_cast<sockaddr_in*>(a->storage)->sin_port = htons(port);
}

uint16_t HostNet_Port(const HostAddress& a) {
  if (HostNet_IsIPv6(a)) return ntohs(reinterpret_cast<const sockaddr_in6*>(a.storage)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(a.storage)->sin_port);
}

bool HostNet_IsIPv6(const HostAddress& a) { return asSockaddr(a)->sa_family == AF_INET6; }

bool HostNet_IPv4Bytes(const HostAddress& a, uint8_t out[4]) {
  int family = asSockaddr(a)->sa_family;
  if (family == AF_INET) {
    std::memcpy(out, &reinterpret_cast<const sockaddr_in*>(a.storage)->sin_addr.s_addr, 4);
    return true;
  }
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a.storage);
  if (family != AF_INET6 || !isMapped(in6)) return false;
  std::memcpy(out, &in6->sin6_addr.s6_addr[12], 4);
  return true;
}

bool HostNet_AddressText(const HostAddress& a, char* out, size_t size) {
  if (!out || size == 0) return false;
  // Ends the text early, so every failure after this point leaves an empty string.
  out[0] = 0;
  uint8_t b[4];
  char text[INET6_ADDRSTRLEN] = {};
  // Tried first so that mapped addresses print as dotted IPv4 rather than in IPv6 form.
  if (HostNet_IPv4Bytes(a, b)) {
    inet_ntop(AF_INET, b, text, sizeof text);
  } else if (HostNet_IsIPv6(a)) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a.storage)->sin6_addr, text, sizeof text);
  } else {
    return false;
  }
  size_t n = std::strlen(text);
  if (n >= size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// Once a handle is bound to port 0, this tells which port the system chose. On failure out is left
// with a length of 0.
bool HostNet_LocalAddress(HostSocket s, HostAddress* out) {
  socklen_t n = sizeof out->storage;
  *out = HostAddress{};
  if (noteResult(getsockname(s, asSockaddr(out), &n)) < 0) return false;
  out->length = n;
  return true;
}

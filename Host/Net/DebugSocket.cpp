// Loopback TCP for the debugger server, over POSIX sockets.
#include "Host/Net/DebugSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads the flags first so that setting O_NONBLOCK keeps the others.
bool makeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

int HostDebug_Listen(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  // Lets a restarted program bind the port while connections of the previous run are still in
  // TIME_WAIT. A failure here is ignored, since bind gives the final word.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = loopback(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0 ||
      !makeNonBlocking(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Asks the system rather than remembering the request, so it also finds the port chosen when 0 was
// asked for.
uint16_t HostDebug_Port(int listener) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (listener < 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

int HostDebug_Accept(int listener) {
  if (listener < 0) return -1;
  // Linux does not pass the listener's non-blocking flag on to accepted sockets, so it is
  // requested here.
  int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return -1;
  // Small messages go out at once instead of waiting to be merged.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

long HostDebug_Receive(int connection, void* buffer, size_t capacity) {
  if (connection < 0) return -1;
  ssize_t n = recv(connection, buffer, capacity, MSG_DONTWAIT);
  if (n > 0) return static_cast<long>(n);
  // An interrupted read counts as nothing waiting, so the caller just tries again later.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

long HostDebug_Send(int connection, const void* bytes, size_t length, int timeoutMs) {
  if (connection < 0) return -1;
  const char* p = static_cast<const char*>(bytes);
  size_t sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = send(connection, p + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    // After partial progress the count is returned rather than the error: 400 of 1000 bytes sent
    // gives 400.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return sent ? static_cast<long>(sent) : -1;
    pollfd waiting{connection, POLLOUT, 0};
    // The limit applies to each wait, not to the whole call. On time-out the result is smaller
    // than length.
    if (poll(&waiting, 1, timeoutMs) <= 0) break;
  }
  return static_cast<long>(sent);
}

void HostDebug_Close(int handle) {
  if (handle >= 0) close(handle);
}

bool HostDebug_Wait(const int* handles, int count, int timeoutUs) {
  // Watches at most eight open handles; negative ones are skipped and take no slot.
  pollfd fds[8];
  int n = 0;
  for (int i = 0; i < count && n < 8; ++i)
    if (handles[i] >= 0) fds[n++] = pollfd{handles[i], POLLIN, 0};
  if (n == 0) return false;
  // 1500000 microseconds become 1 second and 500000000 nanoseconds.
  timespec limit{timeoutUs / 1000000, static_cast<long>(timeoutUs % 1000000) * 1000};
  return ppoll(fds, static_cast<nfds_t>(n), &limit, nullptr) > 0;
}

int HostDebug_Connect(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

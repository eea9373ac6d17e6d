/*
 * Scans the system's interface list and stops at the first entry that qualifies.
 */
#include "Host/Net/NetInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

bool HostNet_AnyInterfaceConnected() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool connected = false;
  for (struct ifaddrs* i = list; i && !connected; i = i->ifa_next) {
    // Some entries carry no address, so the pointer is checked before its family is read.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
    int family = i->ifa_addr->sa_family;
    connected = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return connected;
}

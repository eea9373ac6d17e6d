// A request as the level server's routes see it, and the limits the HTTP front holds every request to.
#pragma once
#include <cstddef>
#include <string>

namespace levelserver {

struct HttpLimits {
  size_t maxHead = 8192;   // bytes of header lines (431 past it)
  size_t maxHeaders = 64;  // header lines (431 past it)
  size_t maxBody = 65536;  // bytes of body however it is framed (413 as soon as it is known to pass)
};

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: the path and its query, nothing percent-decoded
  int minorVersion = 1;
  std::string body;    // as sent, nothing decoded
};

}  // namespace levelserver
